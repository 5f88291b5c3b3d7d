parenteNoms(0,[
["Jean-Baptiste MARTIN","\u00b0 1845","I1"],
["H\u00e9l\u00e8ne LEF\u00c8VRE","\u00b0 1848","I2"],
["\u00c9mile MARTIN","\u00b0 1875","I3"],
["Marie-Th\u00e9r\u00e8se MARTIN","\u00b0 1872/1873","I4"],
["Pierre MARTIN","\u00b0 1800, \u2020 1880","I5"],
["Ang\u00e8le DUPR\u00c9","","I6"],
["Louis \u00c9LUARD","","I7"],
0
]);
