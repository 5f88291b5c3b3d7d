rechercheDonnees("ba","indiv/",[
["MARTIN Jean-Baptiste","° 1845","I1"]
]);
