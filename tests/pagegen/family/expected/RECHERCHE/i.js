rechercheDonnees("i","indiv/",[
]);
