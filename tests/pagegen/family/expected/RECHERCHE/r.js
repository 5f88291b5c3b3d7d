rechercheDonnees("r","indiv/",[
]);
