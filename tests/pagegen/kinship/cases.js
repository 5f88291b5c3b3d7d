// The kinship rules of the relationship finder, on a family made for them:
// what each person is to another, in words, and the chain between them.
// Usage: node cases.js SCRIPT ; prints each case that does not come out as
// expected, then how many did, and ends with status 1 when any did not.
"use strict";
const rules = require(require("path").resolve(process.argv[2]));

// id: [sex, father, mother, spouses...]
const family = {
  arriereArriere: ["M", -1, -1],
  bisaieulSeul: ["M", -1, -1],
  bisaieul: ["M", "bisaieulSeul", -1],
  agp: ["M", "bisaieul", -1, "agm"], agm: ["F", -1, -1, "agp"],
  go: ["M", "agp", "agm", "goWife"], goWife: ["F", -1, -1, "go"],
  ocmb: ["M", "go", "goWife", "ocmbWife"], ocmbWife: ["F", -1, -1, "ocmb"],
  issue: ["F", "ocmb", "ocmbWife"],
  issueSon: ["M", -1, "issue"],
  gp: ["M", "agp", "agm", "gm"], gm: ["F", -1, -1, "gp"],
  pere: ["M", "gp", "gm", "mere", "seconde"], mere: ["F", -1, -1, "pere"], seconde: ["F", -1, -1, "pere"],
  oncle: ["M", "gp", "gm", "oncleWife"], oncleWife: ["F", -1, -1, "oncle"],
  tante: ["F", "gp", "gm", "tanteHusband"], tanteHusband: ["M", -1, -1, "tante"],
  moi: ["M", "pere", "mere", "epouse"], epouse: ["F", -1, -1, "moi"],
  soeur: ["F", "pere", "mere"],
  demi: ["M", "pere", "seconde"],
  c1: ["M", "oncle", "oncleWife", "c1Wife"], c1Wife: ["F", -1, -1, "c1"],
  c2: ["F", "tanteHusband", "tante"],
  nmb: ["F", "c1", "c1Wife", "nmbHusband"], nmbHusband: ["M", -1, -1, "nmb"],
  pfc: ["M", "nmbHusband", "nmb"],
  fille: ["F", "moi", "epouse", "gendre"], gendre: ["M", -1, -1, "fille"],
  petitFils: ["M", "gendre", "fille"],
  enfant: ["U", "moi", "epouse"],
  // Third cousins: the line of a brother of the great-grandfather's father.
  frereBis: ["M", "bisaieul", -1], t1: ["M", "frereBis", -1], t2: ["M", "t1", -1], t3: ["F", "t2", -1],
  etranger: ["M", -1, -1],
};
family.bisaieul[1] = "bisaieulSeul";
family.bisaieulSeul[1] = "arriereArriere";
const ids = Object.keys(family), number = new Map(ids.map((k, i) => [k, i]));
function person(id) {
  const r = family[ids[id]];
  if (!r) return null;
  const n = (k) => (k === -1 ? -1 : number.get(k));
  return { sex: r[0], parents: [n(r[1]), n(r[2])], spouses: r.slice(3).map(n) };
}

// [x, y, what y is to x, the chain from x to y when it is checked]
const cases = [
  ["moi", "pere", "père", ["moi", "pere"]],
  ["moi", "mere", "mère"],
  ["moi", "gp", "grand-père", ["moi", "pere", "gp"]],
  ["moi", "gm", "grand-mère"],
  ["moi", "agm", "arrière-grand-mère"],
  ["moi", "bisaieul", "arrière-arrière-grand-père"],
  ["moi", "bisaieulSeul", "ancêtre à 5 générations"],
  ["pere", "moi", "fils"],
  ["moi", "fille", "fille"],
  ["moi", "petitFils", "petit-fils", ["moi", "fille", "petitFils"]],
  ["agm", "moi", "arrière-petit-fils"],
  ["moi", "enfant", "fils ou fille"],
  ["moi", "soeur", "sœur", ["moi", "pere", "soeur"]],
  ["soeur", "moi", "frère"],
  ["moi", "demi", "demi-frère", ["moi", "pere", "demi"]],
  ["moi", "oncle", "oncle", ["moi", "pere", "gp", "oncle"]],
  ["moi", "tante", "tante"],
  ["oncle", "moi", "neveu"],
  ["tante", "soeur", "nièce"],
  ["moi", "go", "grand-oncle"],
  ["go", "moi", "petit-neveu"],
  ["moi", "c1", "cousin germain", ["moi", "pere", "gp", "oncle", "c1"]],
  ["moi", "c2", "cousine germaine"],
  ["moi", "issue", "cousine issue de germain"],
  ["moi", "t3", "cousine au 3e degré"],
  ["moi", "ocmb", "oncle à la mode de Bretagne"],
  ["ocmb", "moi", "neveu à la mode de Bretagne"],
  ["moi", "nmb", "nièce à la mode de Bretagne"],
  ["moi", "pfc", "petit-fils d'un cousin germain", ["moi", "pere", "gp", "oncle", "c1", "nmb", "pfc"]],
  ["moi", "issueSon", "fils d'une cousine issue de germain"],
  ["issueSon", "moi", "cousin issu de germain de la mère"],
  ["pfc", "ocmb", "cousin germain d'un arrière-grand-père"],
  ["moi", "epouse", "épouse", ["moi", "epouse"]],
  ["epouse", "pere", "beau-père", ["epouse", "moi", "pere"]],
  ["epouse", "soeur", "belle-sœur"],
  ["soeur", "epouse", "belle-sœur", ["soeur", "pere", "moi", "epouse"]],
  ["moi", "seconde", "belle-mère"],
  ["seconde", "moi", "beau-fils"],
  ["pere", "epouse", "belle-fille"],
  ["moi", "gendre", "gendre"],
  ["moi", "oncleWife", "tante par alliance", ["moi", "pere", "gp", "oncle", "oncleWife"]],
  ["moi", "tanteHusband", "oncle par alliance"],
  ["epouse", "c1", "cousin germain par alliance"],
  ["goWife", "tanteHusband", "sans lien connu", []],
  ["moi", "etranger", "sans lien connu"],
  ["moi", "moi", "la même personne", ["moi"]],
];

let wrong = 0;
for (const [x, y, words, chain] of cases) {
  const r = rules.relation(person, number.get(x), number.get(y));
  const got = r.kind === "none" ? "sans lien connu" : r.kind === "same" ? "la même personne" : rules.termText(r);
  const gotChain = r.chain.map((i) => ids[i]);
  if (got !== words || (chain && gotChain.join(" ") !== chain.join(" "))) {
    ++wrong;
    console.log(`${y} to ${x}: "${got}" by ${gotChain.join(" > ")}, expected "${words}"` +
                (chain ? ` by ${chain.join(" > ")}` : ""));
  }
}
// The sentence and the steps of the chain.
const checks = [
  [rules.sentence(rules.relation(person, number.get("moi"), number.get("oncle")), "Jean", "Paul"), "Paul est l'oncle de Jean."],
  [rules.sentence(rules.relation(person, number.get("moi"), number.get("c2")), "Anne", "Marie"), "Marie est la cousine germaine d'Anne."],
  [rules.sentence(rules.relation(person, number.get("moi"), number.get("enfant")), "Jean", "Dominique"), "Dominique est le fils ou la fille de Jean."],
  [rules.sentence(rules.relation(person, number.get("moi"), number.get("etranger")), "Jean", "Paul"), "Jean et Paul sont sans lien connu dans cette généalogie."],
  [rules.steps(person, ["soeur", "pere", "moi", "epouse"].map((k) => number.get(k))).join(", "), "son père, son fils, son épouse"],
  // Someone absent from the data (the living are): no link through them.
  [rules.relation((id) => (id === number.get("pere") ? null : person(id)), number.get("moi"), number.get("gp")).kind, "none"],
];
for (const [got, expected] of checks) {
  if (got !== expected) { ++wrong; console.log(`"${got}", expected "${expected}"`); }
}
console.log(`kinship: ${cases.length + checks.length - wrong} of ${cases.length + checks.length} as expected`);
process.exit(wrong ? 1 : 0);
