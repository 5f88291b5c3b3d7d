rechercheDonnees("em","indiv/",[
["MARTIN Émile","° 1875","I3"]
]);
