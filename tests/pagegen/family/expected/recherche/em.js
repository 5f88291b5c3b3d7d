rechercheDonnees("em","indiv/",[
["MARTIN \u00c9mile","\u00b0 1875","I3",2]
]);
