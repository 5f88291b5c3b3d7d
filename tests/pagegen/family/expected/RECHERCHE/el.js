rechercheDonnees("el","indiv/",[
["ÉLUARD Louis","","I7"]
]);
