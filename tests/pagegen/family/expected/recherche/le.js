rechercheDonnees("le","indiv/",[
["LEF\u00c8VRE H\u00e9l\u00e8ne","\u00b0 1848","I2",1]
]);
