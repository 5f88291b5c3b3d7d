rechercheDonnees("z","indiv/",[
]);
