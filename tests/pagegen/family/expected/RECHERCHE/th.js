rechercheDonnees("th","indiv/",[
["MARTIN Marie-Thérèse","° 1872/1873","I4"]
]);
