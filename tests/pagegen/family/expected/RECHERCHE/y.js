rechercheDonnees("y","indiv/",[
]);
