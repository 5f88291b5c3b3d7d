rechercheDonnees("w","indiv/",[
]);
