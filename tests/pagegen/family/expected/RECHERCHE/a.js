rechercheDonnees("a","indiv/",[
["DUPRÉ Angèle","","I6"]
]);
