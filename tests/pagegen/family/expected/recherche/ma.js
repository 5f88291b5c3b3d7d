rechercheDonnees("ma","indiv/",[
["MARTIN \u00c9mile","\u00b0 1875","I3",2],
["MARTIN Jean-Baptiste","\u00b0 1845","I1",0],
["MARTIN Marie-Th\u00e9r\u00e8se","\u00b0 1872/1873","I4",3],
["MARTIN Pierre","\u00b0 1800, \u2020 1880","I5",4]
]);
