rechercheDonnees("lo","indiv/",[
["\u00c9LUARD Louis","","I7",6]
]);
