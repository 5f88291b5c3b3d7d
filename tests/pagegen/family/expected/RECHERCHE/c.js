rechercheDonnees("c","indiv/",[
]);
