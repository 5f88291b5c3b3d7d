rechercheDonnees("an","indiv/",[
["DUPRÉ Angèle","","I6"]
]);
