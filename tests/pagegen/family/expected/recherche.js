/* Recherche d'individus dans les pages de la genealogie */
(function () {
  "use strict";
  var script = document.currentScript;
  var base = script ? script.src.replace(/[^\/]*$/, "") : "";
  var folder = (script && script.getAttribute("data-index")) || "recherche/";
  var shards = {}, asked = {}, max = 50;
  var special = { "\u0153": "oe", "\u00e6": "ae", "\u00df": "ss", "\u00f8": "o", "\u0111": "d", "\u00f0": "d", "\u0142": "l", "\u00fe": "th", "\u0131": "i" };
  function fold(t) {
    return t.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase()
      .replace(/[\u0153\u00e6\u00df\u00f8\u0111\u00f0\u0142\u00fe\u0131]/g, function (c) { return special[c]; });
  }
  function words(t) {
    return fold(t).split(/[^0-9a-z\u0080-\uffff]+/).filter(function (w) { return w.length > 0; });
  }
  function keyChar(c) { return (c >= "a" && c <= "z") || (c >= "0" && c <= "9") ? c : "0"; }
  // The index file of a word: its first n characters ("0" after its end).
  function fileOf(w, n) {
    var k = "";
    for (var i = 0; i < n; i++) k += keyChar(w.charAt(i));
    return k;
  }
  var waiting = [];
  // cut: a file too crowded holds no one; those of one letter more (1) or
  // of the start of another word (2) do.
  window.rechercheDonnees = function (key, dir, list, cut) {
    shards[key] = { dir: dir, list: list, cut: cut || 0, words: list.map(function (e) { return words(e[0]); }) };
    var w = waiting;
    waiting = [];
    w.forEach(function (f) { f(); });
  };
  // The shard of a key, its file asked for when it is not there yet (done
  // is called once it is read).
  function need(key, done) {
    if (shards[key]) return shards[key];
    waiting.push(done);
    if (!asked[key]) {
      asked[key] = true;
      var s = document.createElement("script");
      s.src = base + folder + key + ".js";
      // No file: nobody's name has a word that starts so.
      s.onerror = function () { window.rechercheDonnees(key, "", []); };
      document.head.appendChild(s);
    }
    // Loaded at once from a cache, the results are there already.
    return shards[key] || null;
  }
  // The people whose name has a word starting with each word of text:
  // { short: 2 } under two letters, { loading } while their file is read
  // (then done is called), else { found, list (the first max), dir }. Each
  // entry is [name, years, page, number in the links of the relationship
  // finder]. Where the first word typed starts too many names, its file is
  // cut by the next letter (cut 1): only the words that end there are
  // found, and more tells the letters that find the others too ({ short:
  // more } when none ends there). Where too many names have that word, its
  // file is cut by the start of the next word typed (cut 2), and so on for
  // the words after it: with none, only the names of those words alone are
  // found, and other is set ({ short: "autre" } when there are none).
  function lookup(text, done) {
    var q = words(text);
    if (!q.length) return { empty: true };
    if (q[0].length < 2) return { short: 2 };
    var n = 2, key = fileOf(q[0], n), shard = need(key, done);
    while (shard && shard.cut === 1) shard = need(key = fileOf(q[0], ++n), done);
    var more = n > q[0].length ? q[0].length + 1 : 0, other = false;
    for (var level = 1; shard && shard.cut === 2; level++) {
      var w = level < q.length ? q[level] : "", m = 2, base = key + "-";
      if (w.length === 1) return { short: "autre" };
      other = !w;
      shard = need(key = base + fileOf(w, m), done);
      while (shard && shard.cut === 1) shard = need(key = base + fileOf(w, ++m), done);
      if (w && m > w.length) more = w.length + 1;
    }
    if (!shard) return { loading: true };
    var found = 0, list = [];
    for (var i = 0; i < shard.list.length; i++) {
      var ws = shard.words[i];
      var all = q.every(function (x) { return ws.some(function (y) { return y.lastIndexOf(x, 0) === 0; }); });
      if (all && ++found <= max) list.push(shard.list[i]);
    }
    if (!found && other) return { short: "autre" };
    if (!found && more) return { short: more };
    return { found: found, list: list, dir: shard.dir, more: more, other: other };
  }
  var counts = ["", "une", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf", "dix"];
  // What to tell for { short: n }, and for more and other.
  function typeMore(n) {
    if (n === "autre") return typeOther;
    return "Tapez au moins " + (counts[n] || n) + " lettres.";
  }
  var typeOther = "Tapez aussi le d\u00e9but d'un autre de ses noms.";
  var typeLonger = "Tapez une lettre de plus pour les noms plus longs.";
  function hints(r) { return (r.more ? [typeLonger] : []).concat(r.other ? [typeOther] : []); }
  window.recherche = { lookup: lookup, typeMore: typeMore, hints: hints };
  var input = document.getElementById("recherche");
  var box = document.getElementById("recherche-resultats");
  if (!input || !box) return;
  function note(t) {
    var li = document.createElement("li");
    li.className = "info";
    li.textContent = t;
    box.appendChild(li);
  }
  function show() {
    var r = lookup(input.value, show);
    box.textContent = "";
    box.hidden = !!r.empty;
    if (r.empty) return;
    if (r.short) {
      note(typeMore(r.short));
      return;
    }
    if (r.loading) {
      note("Recherche\u2026");
      return;
    }
    r.list.forEach(function (e) {
      var li = document.createElement("li"), a = document.createElement("a");
      a.href = base + r.dir + e[2] + ".htm";
      a.textContent = e[0];
      li.appendChild(a);
      if (e[1]) {
        var y = document.createElement("span");
        y.className = "annees";
        y.textContent = " (" + e[1] + ")";
        li.appendChild(y);
      }
      box.appendChild(li);
    });
    if (!r.found) note("Aucun individu trouv\u00e9.");
    else if (r.found > max) note(r.found + " individus trouv\u00e9s ; les " + max + " premiers sont affich\u00e9s.");
    hints(r).forEach(note);
  }
  input.addEventListener("input", show);
  if (input.form) input.form.addEventListener("submit", function (ev) {
    var a = box.querySelector("a");
    if (a) { ev.preventDefault(); window.location.href = a.href; }
  });
  // The form sent without the script's help lands on the index with ?nom=.
  var asked0 = /[?&]nom=([^&#]*)/.exec((window.location && window.location.search) || "");
  if (asked0 && !input.value) {
    try { input.value = decodeURIComponent(asked0[1].replace(/\+/g, " ")); } catch (e) { input.value = ""; }
  }
  if (input.value) show();
})();
