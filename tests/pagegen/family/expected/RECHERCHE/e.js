rechercheDonnees("e","indiv/",[
["ÉLUARD Louis","","I7"],
["MARTIN Émile","° 1875","I3"]
]);
