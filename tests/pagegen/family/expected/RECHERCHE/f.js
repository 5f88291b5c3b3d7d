rechercheDonnees("f","indiv/",[
]);
