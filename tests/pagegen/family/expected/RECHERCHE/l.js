rechercheDonnees("l","indiv/",[
["ÉLUARD Louis","","I7"],
["LEFÈVRE Hélène","° 1848","I2"]
]);
