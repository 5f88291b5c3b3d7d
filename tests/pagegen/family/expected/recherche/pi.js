rechercheDonnees("pi","indiv/",[
["MARTIN Pierre","\u00b0 1800, \u2020 1880","I5",4]
]);
