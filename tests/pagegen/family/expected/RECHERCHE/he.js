rechercheDonnees("he","indiv/",[
["LEFÈVRE Hélène","° 1848","I2"]
]);
