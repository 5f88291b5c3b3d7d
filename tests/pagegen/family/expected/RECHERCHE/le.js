rechercheDonnees("le","indiv/",[
["LEFÈVRE Hélène","° 1848","I2"]
]);
