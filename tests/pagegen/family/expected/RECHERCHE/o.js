rechercheDonnees("o","indiv/",[
]);
