rechercheDonnees("q","indiv/",[
]);
