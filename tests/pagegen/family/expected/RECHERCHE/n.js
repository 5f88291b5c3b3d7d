rechercheDonnees("n","indiv/",[
["(sans nom)","","I8"]
]);
