rechercheDonnees("g","indiv/",[
]);
