rechercheDonnees("k","indiv/",[
]);
