rechercheDonnees("lo","indiv/",[
["ÉLUARD Louis","","I7"]
]);
