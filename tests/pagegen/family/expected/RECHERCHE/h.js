rechercheDonnees("h","indiv/",[
["LEFÈVRE Hélène","° 1848","I2"]
]);
