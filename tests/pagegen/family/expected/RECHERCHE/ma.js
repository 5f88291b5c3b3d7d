rechercheDonnees("ma","indiv/",[
["MARTIN Émile","° 1875","I3"],
["MARTIN Jean-Baptiste","° 1845","I1"],
["MARTIN Marie-Thérèse","° 1872/1873","I4"],
["MARTIN Pierre","° 1800, † 1880","I5"]
]);
