rechercheDonnees("je","indiv/",[
["MARTIN Jean-Baptiste","\u00b0 1845","I1",0]
]);
