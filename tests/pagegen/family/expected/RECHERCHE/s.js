rechercheDonnees("s","indiv/",[
]);
