rechercheDonnees("s","indiv/",[
["(sans nom)","","I8"]
]);
