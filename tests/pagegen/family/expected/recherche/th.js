rechercheDonnees("th","indiv/",[
["MARTIN Marie-Th\u00e9r\u00e8se","\u00b0 1872/1873","I4",3]
]);
