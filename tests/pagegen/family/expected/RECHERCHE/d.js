rechercheDonnees("d","indiv/",[
["DUPRÉ Angèle","","I6"]
]);
