rechercheDonnees("u","indiv/",[
]);
