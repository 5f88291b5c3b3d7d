/*
 * Hands out, as one string, the browser script that names the relationship between two people and
 * shows the chain that links them. The first half of the script is pure rules: ancestors are
 * walked from both people, the nearest shared one gives two generation counts, and those counts
 * choose the French words. These rules reach the data only through a person(id) function passed
 * in, so they run without a page. The second half supplies that function from data files fetched
 * on demand, and ties it to the two name boxes and the answer area. Where module.exports exists,
 * the script exports the rules and returns before it touches the document.
 */
#include "pagegen/kinship_script.h"

namespace pagegen {

// What one person is to another, in French:
// - straight up: père, grand-père, arrière-grand-père, arrière-arrière-grand-père,
//   then "ancêtre à 5 générations"; straight down the same with fils,
//   petit-fils ... "descendant à 5 générations";
// - frère, sœur ("demi-" through one parent only: the other parents known and
//   not the same); the brothers and sisters of an ancestor: oncle, grand-oncle,
//   arrière-grand-oncle ...; their descendants: neveu, petit-neveu ...;
// - cousins of the same generation: germain, issu de germain, then "au 3e
//   degré", "au 4e degré" ... (the degree: the generations from either up to
//   the ancestors they share, less one);
// - cousins of different generations: "oncle (tante, neveu, nièce) à la mode
//   de Bretagne" for the cousin germain of a parent and the child of a cousin
//   germain; further apart, told through the person between them: "cousin
//   issu de germain de la mère", "petit-fils d'un cousin germain";
// - through one marriage: époux, épouse; beau-père, belle-mère (a spouse's
//   parent, or a parent's spouse); beau-frère, belle-sœur; gendre,
//   belle-fille; beau-fils (a spouse's son); otherwise the kin's word "par
//   alliance" (oncle par alliance, cousin germain par alliance);
// - "sans lien connu" beyond.
// A person of unknown sex is given both forms: "frère ou sœur".
std::string_view KinshipScript() {
    static const char kScript[] = R"JS(/* Lien de parente entre deux individus de la genealogie */
(function () {
  "use strict";

  // ---- The kinship words ----
  // A term is a list of forms, one for each sex the person may be of: one
  // when the sex is known, the masculine and the feminine otherwise. A
  // form is a word and its gender.
  function forms(sex, make) {
    return (sex === "M" ? ["M"] : sex === "F" ? ["F"] : ["M", "F"]).map(function (s) {
      return { w: make(s === "F"), fem: s === "F" };
    });
  }
  function mf(f, m, w) { return f ? w : m; }
  // "à 6 générations" past the last of the spelled-out words.
  function far(n) { return " à " + n + " générations"; }
  var kSpelled = 4;
  function arriere(n) { return new Array(n + 1).join("arrière-"); }

  // An ancestor n generations up: père, grand-père, arrière-grand-père ...
  function ancestor(n, f) {
    if (n === 1) return mf(f, "père", "mère");
    if (n > kSpelled) return "ancêtre" + far(n);
    return arriere(n - 2) + mf(f, "grand-père", "grand-mère");
  }
  function descendant(n, f) {
    if (n === 1) return mf(f, "fils", "fille");
    if (n > kSpelled) return mf(f, "descendant", "descendante") + far(n);
    return arriere(n - 2) + mf(f, "petit-fils", "petite-fille");
  }
  // A brother or sister of an ancestor n generations up.
  function uncle(n, f) {
    if (n === 1) return mf(f, "oncle", "tante");
    if (n > kSpelled) return mf(f, "frère", "sœur") + " d'un ancêtre" + far(n);
    return arriere(n - 2) + mf(f, "grand-oncle", "grand-tante");
  }
  // A descendant n generations down of a brother or sister.
  function nephew(n, f) {
    if (n === 1) return mf(f, "neveu", "nièce");
    if (n > kSpelled) return mf(f, "descendant", "descendante") + far(n) + " d'un frère ou d'une sœur";
    return arriere(n - 2) + mf(f, "petit-neveu", "petite-nièce");
  }
  // Cousins whose nearer one is d + 1 generations below the ancestors they
  // share: germains, issus de germains, then by degree from the third on.
  function cousin(d, f) {
    if (d === 1) return mf(f, "cousin germain", "cousine germaine");
    if (d === 2) return mf(f, "cousin issu de germain", "cousine issue de germain");
    return mf(f, "cousin", "cousine") + " au " + d + "e degré";
  }
  function startsWithVowel(w) { return /^[aeiouyàâäéèêëîïôöùûüœæ]/i.test(w); }
  // "le père", "la mère", "l'oncle".
  function definite(form) { return startsWithVowel(form.w) ? "l'" + form.w : (form.fem ? "la " : "le ") + form.w; }
  // "du père", "de la mère", "de l'oncle".
  function ofDefinite(form) {
    return startsWithVowel(form.w) ? "de l'" + form.w : (form.fem ? "de la " : "du ") + form.w;
  }
  function ofIndefinite(form) { return (form.fem ? "d'une " : "d'un ") + form.w; }
  function ofName(name) { return (startsWithVowel(name) ? "d'" : "de ") + name; }
  function alternatives(list, each) { return list.map(each).join(" ou "); }

  // What y is to x when the nearest ancestors they share are a generations
  // above x and b above y. via: the sex of the person on the chain that a
  // removed cousin is told through; half: a brother or sister through one
  // parent only.
  function bloodTerm(a, b, sex, half, via) {
    return forms(sex, function (f) {
      if (b === 0) return ancestor(a, f);
      if (a === 0) return descendant(b, f);
      if (a === 1 && b === 1) return (half ? "demi-" : "") + mf(f, "frère", "sœur");
      if (b === 1) return uncle(a - 1, f);
      if (a === 1) return nephew(b - 1, f);
      var d = Math.min(a, b) - 1, r = Math.abs(a - b);
      if (r === 0) return cousin(d, f);
      if (d === 1 && r === 1) return (b < a ? uncle(1, f) : nephew(1, f)) + " à la mode de Bretagne";
      // y a generation above: a cousin of one of x's ancestors; below: a
      // descendant of one of x's cousins.
      if (b < a) {
        return cousin(d, f) + " " + alternatives(forms(via, function (g) { return ancestor(r, g); }), r === 1 ? ofDefinite : ofIndefinite);
      }
      return descendant(r, f) + " " + alternatives(forms(via, function (g) { return cousin(d, g); }), ofIndefinite);
    });
  }

  // ---- The kinship rules ----
  // person(id): { sex: "M"|"F"|"U", parents: [father, mother], spouses: [...] },
  // with -1 for a parent not known; null for someone not in the data.
  function ancestors(person, x) {
    var dist = new Map([[x, 0]]), from = new Map(), order = [x];
    for (var i = 0; i < order.length; i++) {
      var p = order[i], r = person(p);
      if (!r) continue;
      for (var k = 0; k < 2; k++) {
        var q = r.parents[k];
        if (q < 0 || dist.has(q)) continue;
        dist.set(q, dist.get(p) + 1);
        from.set(q, p);
        order.push(q);
      }
    }
    return { dist: dist, from: from, order: order };
  }

  // The nearest ancestor x and y share (the fewest generations in all,
  // then the closest to the same generation), and the chain through it.
  function blood(person, x, y) {
    var ax = ancestors(person, x), ay = ancestors(person, y), best = null;
    ay.order.forEach(function (c) {
      if (!ax.dist.has(c)) return;
      var a = ax.dist.get(c), b = ay.dist.get(c);
      if (!best || a + b < best.a + best.b || (a + b === best.a + best.b && Math.abs(a - b) < Math.abs(best.a - best.b)))
        best = { c: c, a: a, b: b };
    });
    if (!best) return null;
    var up = [], down = [];
    for (var p = best.c; p !== x; p = ax.from.get(p)) up.push(p);
    up.push(x);
    up.reverse();
    // from leads each ancestor to the child it was reached through.
    for (p = ay.from.get(best.c); p !== undefined; p = ay.from.get(p)) down.push(p);
    best.chain = up.concat(down);
    best.half = false;
    if (best.a === 1 && best.b === 1) {
      var px = person(x).parents, py = person(y).parents;
      var shared = px.filter(function (q) { return q >= 0 && py.indexOf(q) >= 0; }).length;
      var otherX = px.filter(function (q) { return q >= 0 && py.indexOf(q) < 0; }).length;
      var otherY = py.filter(function (q) { return q >= 0 && px.indexOf(q) < 0; }).length;
      best.half = shared === 1 && otherX > 0 && otherY > 0;
    }
    return best;
  }

  function sexOf(person, id) { var r = person(id); return r ? r.sex : "U"; }

  // The sex of the person a removed cousin is told through: x's ancestor
  // level with y, or the cousin of x's generation that y descends from.
  function viaOf(person, k) {
    if (k.b < k.a) return sexOf(person, k.chain[k.a - k.b]);
    if (k.b > k.a) return sexOf(person, k.chain[k.chain.length - 1 - (k.b - k.a)]);
    return "U";
  }

  // What y is to x, in French: { kind, term (its forms), chain (the ids
  // from x to y) }. kind: "same", "spouse", "blood", "marriage" (through
  // one marriage) or "none".
  function relation(person, x, y) {
    if (x === y) return { kind: "same", term: [], chain: [x] };
    var rx = person(x), ry = person(y);
    if (!rx || !ry) return { kind: "none", term: [], chain: [] };
    var sy = ry.sex;
    if (rx.spouses.indexOf(y) >= 0)
      return { kind: "spouse", term: forms(sy, function (f) { return mf(f, "époux", "épouse"); }), chain: [x, y] };
    var k = blood(person, x, y);
    if (k) return { kind: "blood", term: bloodTerm(k.a, k.b, sy, k.half, viaOf(person, k)), chain: k.chain };
    // Through one marriage: y married to one of x's kin, or one of the kin
    // of x's spouse; the nearest.
    var best = null;
    function consider(k, chain, make) {
      if (k && (!best || k.a + k.b < best.k.a + best.k.b)) best = { k: k, chain: chain, make: make };
    }
    ry.spouses.forEach(function (s) {
      var k = blood(person, x, s);
      if (!k) return;
      consider(k, k.chain.concat([y]), function () {
        return forms(sy, function (f) {
          if (k.a === 1 && k.b === 0) return mf(f, "beau-père", "belle-mère");
          if (k.a === 0 && k.b === 1) return mf(f, "gendre", "belle-fille");
          if (k.a === 1 && k.b === 1) return mf(f, "beau-frère", "belle-sœur");
          return null;
        });
      });
    });
    rx.spouses.forEach(function (s) {
      var k = blood(person, s, y);
      if (!k) return;
      consider(k, [x].concat(k.chain), function () {
        return forms(sy, function (f) {
          if (k.a === 1 && k.b === 0) return mf(f, "beau-père", "belle-mère");
          if (k.a === 0 && k.b === 1) return mf(f, "beau-fils", "belle-fille");
          if (k.a === 1 && k.b === 1) return mf(f, "beau-frère", "belle-sœur");
          return null;
        });
      });
    });
    if (!best) return { kind: "none", term: [], chain: [] };
    var term = best.make();
    if (term[0].w === null) {
      // The word of the kin, "par alliance": oncle par alliance, cousine
      // germaine par alliance.
      var kin = best.k;
      term = bloodTerm(kin.a, kin.b, sy, kin.half, viaOf(person, kin)).map(function (form) {
        return { w: form.w + " par alliance", fem: form.fem };
      });
    }
    return { kind: "marriage", term: term, chain: best.chain };
  }

  // The words alone: "cousin germain", "frère ou sœur".
  function termText(r) { return r.term.map(function (f) { return f.w; }).join(" ou "); }
  // The answer as a sentence, of two names.
  function sentence(r, nameX, nameY) {
    if (r.kind === "same") return "Il s'agit de la même personne.";
    if (r.kind === "none") return nameX + " et " + nameY + " sont sans lien connu dans cette généalogie.";
    return nameY + " est " + alternatives(r.term, definite) + " " + ofName(nameX) + ".";
  }
  // How each person of the chain stands to the one before: "son père", "sa fille".
  function steps(person, chain) {
    var out = [];
    for (var i = 1; i < chain.length; i++) {
      var before = person(chain[i - 1]), id = chain[i], sex = sexOf(person, id), words;
      if (before && before.parents.indexOf(id) >= 0)
        words = sex === "M" ? "son père" : sex === "F" ? "sa mère" : "son parent";
      else if (before && before.spouses.indexOf(id) >= 0)
        words = sex === "M" ? "son époux" : sex === "F" ? "son épouse" : "son conjoint";
      else words = sex === "M" ? "son fils" : sex === "F" ? "sa fille" : "son enfant";
      out.push(words);
    }
    return out;
  }

  if (typeof module === "object" && module.exports) {
    module.exports = { relation: relation, termText: termText, sentence: sentence, steps: steps };
    return;
  }

  // ---- The page ----
  // The data, beside this script: g0.js, g1.js ... for the links (sex,
  // father, mother, spouses; 0 for someone not in them), n0.js ... for the
  // names (name, years, page), each file for the people from its start on;
  // the starts are the script's attributes, as is the folder of the pages.
  var script = document.currentScript;
  if (!script) return;
  var base = script.src.replace(/[^\/]*$/, "");
  var indiv = script.getAttribute("data-indiv") || "../indiv/";
  function startsOf(attr) { return (script.getAttribute(attr) || "0").split(" ").map(Number); }
  var starts = { g: startsOf("data-graphe"), n: startsOf("data-noms") };
  var chunks = { g: {}, n: {} }, asked = { g: {}, n: {} }, waiting = [], failed = false;
  var kSex = ["U", "M", "F"];
  function arrived(kind, k, list) {
    chunks[kind][k] = list;
    var w = waiting;
    waiting = [];
    w.forEach(function (f) { f(); });
  }
  window.parenteGraphe = function (k, list) { arrived("g", k, list); };
  window.parenteNoms = function (k, list) { arrived("n", k, list); };
  function load(kind, k) {
    if (asked[kind][k]) return;
    asked[kind][k] = true;
    var s = document.createElement("script");
    s.src = base + kind + k + ".js";
    s.onerror = function () { failed = true; arrived(kind, k, []); };
    document.head.appendChild(s);
  }
  // The entry of id, null when it is not in the data, undefined while its
  // file is not read (noted in missing).
  function entry(kind, id, missing) {
    var st = starts[kind], lo = 0, hi = st.length - 1;
    if (!(id >= 0)) return null;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (st[mid] <= id) lo = mid;
      else hi = mid - 1;
    }
    var list = chunks[kind][lo];
    if (!list) {
      missing.push([kind, lo]);
      return undefined;
    }
    return list[id - st[lo]] || null;
  }

  var out = document.getElementById("parente-reponse");
  var chosen = [null, null];
  function say(text, className) {
    out.textContent = "";
    var p = document.createElement("p");
    p.textContent = text;
    if (className) p.className = className;
    out.appendChild(p);
  }
  function whenRead(missing, then) {
    waiting.push(then);
    missing.forEach(function (m) { load(m[0], m[1]); });
  }
  function answer() {
    if (chosen[0] === null || chosen[1] === null) {
      out.textContent = "";
      return;
    }
    var x = chosen[0], y = chosen[1], missing = [];
    var person = function (id) {
      var e = entry("g", id, missing);
      if (!e) return null;
      return { sex: kSex[e[0]] || "U", parents: [e[1], e[2]], spouses: e.slice(3) };
    };
    var r = relation(person, x, y);
    var shown = r.chain.length ? r.chain : [x, y];
    var names = missing.length ? [] : shown.map(function (id) { return entry("n", id, missing); });
    if (missing.length) {
      say("Recherche\u2026", "info");
      whenRead(missing, answer);
      return;
    }
    if (failed) {
      say("Les donn\u00e9es de parent\u00e9 n'ont pas pu \u00eatre lues.", "info");
      return;
    }
    var nameOf = function (i) { return names[i] ? names[i][0] : "?"; };
    out.textContent = "";
    var words = document.createElement("p");
    words.className = "lien";
    var strong = document.createElement("strong");
    strong.textContent = r.kind === "none" ? "sans lien connu" : r.kind === "same" ? "la m\u00eame personne" : termText(r);
    words.appendChild(strong);
    out.appendChild(words);
    var p = document.createElement("p");
    p.textContent = sentence(r, nameOf(0), nameOf(shown.length - 1));
    out.appendChild(p);
    if (r.kind === "none") {
      var note = document.createElement("p");
      note.className = "info";
      note.textContent = "Un lien qui passerait par une personne vivante n'est pas cherch\u00e9 : elles ne figurent pas dans ces donn\u00e9es.";
      out.appendChild(note);
      return;
    }
    var how = steps(person, r.chain), ol = document.createElement("ol");
    ol.className = "chaine";
    r.chain.forEach(function (id, i) {
      var li = document.createElement("li"), n = names[i];
      if (i > 0) {
        var step = document.createElement("span");
        step.className = "pas";
        step.textContent = how[i - 1] + " ";
        li.appendChild(step);
      }
      var a = document.createElement("a");
      a.textContent = n ? n[0] : "?";
      if (n) a.href = base + indiv + n[2] + ".htm";
      li.appendChild(a);
      if (n && n[1]) {
        var years = document.createElement("span");
        years.className = "annees";
        years.textContent = " (" + n[1] + ")";
        li.appendChild(years);
      }
      ol.appendChild(li);
    });
    out.appendChild(ol);
    try {
      window.history.replaceState(null, "", "?p1=" + x + "&p2=" + y);
    } catch (e) { /* a page read from the disk may not change its address */ }
  }

  // Each of the two people is picked by name, as the search box finds them.
  function picker(n) {
    var input = document.getElementById("parente-" + n), list = document.getElementById("parente-" + n + "-liste");
    if (!input || !list) return;
    function note(t) {
      var li = document.createElement("li");
      li.className = "info";
      li.textContent = t;
      list.appendChild(li);
    }
    function show() {
      list.textContent = "";
      list.hidden = chosen[n - 1] !== null || !input.value;
      if (list.hidden) return;
      if (!window.recherche) {
        note("La recherche n'est pas disponible.");
        return;
      }
      var r = window.recherche.lookup(input.value, show);
      if (r.short) note(window.recherche.typeMore(r.short));
      else if (r.loading) note("Recherche\u2026");
      else if (!r.found) note("Aucun individu trouv\u00e9.");
      else {
        r.list.forEach(function (e) {
          var li = document.createElement("li"), b = document.createElement("button");
          b.type = "button";
          b.textContent = e[0] + (e[1] ? " (" + e[1] + ")" : "");
          b.addEventListener("click", function () {
            chosen[n - 1] = e[3];
            input.value = e[0];
            show();
            answer();
          });
          li.appendChild(b);
          list.appendChild(li);
        });
        if (r.found > r.list.length) note(r.found + " individus trouv\u00e9s ; pr\u00e9cisez le nom.");
        window.recherche.hints(r).forEach(note);
      }
    }
    input.addEventListener("input", function () {
      chosen[n - 1] = null;
      answer();
      show();
    });
    return input;
  }
  var inputs = [picker(1), picker(2)];
  // An answer given again from its address: ?p1=12&p2=40.
  var asked0 = /[?&]p1=(\d+)&p2=(\d+)/.exec((window.location && window.location.search) || "");
  if (asked0 && out) {
    chosen = [Number(asked0[1]), Number(asked0[2])];
    var fill = function () {
      var missing = [], names = chosen.map(function (id) { return entry("n", id, missing); });
      if (missing.length) return whenRead(missing, fill);
      names.forEach(function (e, i) { if (e && inputs[i]) inputs[i].value = e[0]; });
    };
    fill();
    answer();
  }
})();
)JS";
    // The size leaves out the terminating zero, which would otherwise end up in whatever is
    // written from the view. The array is static, so the view stays valid after the return.
    return {kScript, sizeof kScript - 1};
}

}  // namespace pagegen
