rechercheDonnees("n","indiv/",[
]);
