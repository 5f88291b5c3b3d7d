rechercheDonnees("du","indiv/",[
["DUPRÉ Angèle","","I6"]
]);
