rechercheDonnees("pi","indiv/",[
["MARTIN Pierre","° 1800, † 1880","I5"]
]);
