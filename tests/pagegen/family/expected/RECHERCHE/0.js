rechercheDonnees("0","indiv/",[
]);
