rechercheDonnees("x","indiv/",[
]);
