rechercheDonnees("v","indiv/",[
]);
