rechercheDonnees("du","indiv/",[
["DUPR\u00c9 Ang\u00e8le","","I6",5]
]);
