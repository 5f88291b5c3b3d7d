// Runs the site's search script as a browser would, on a page of the site
// given, without a browser: a small stand-in for the few DOM calls it makes.
// Usage: node harness.js SITE_FOLDER QUERY... ; prints one line per result
// (link text, years, link target relative to the site folder) for each query.
"use strict";
const fs = require("fs");
const path = require("path");
const vm = require("vm");
const site = path.resolve(process.argv[2]);
const queries = process.argv.slice(3);

function element(tag) {
  const e = {
    tagName: tag, children: [], attrs: {}, listeners: {}, hidden: false, value: "", className: "",
    appendChild(c) { this.children.push(c); if (this.onappend) this.onappend(c); return c; },
    set textContent(t) { this.children = []; this._text = t; },
    get textContent() { return this._text || this.children.map((c) => c.textContent).join(""); },
    getAttribute(n) { return this.attrs[n] === undefined ? null : this.attrs[n]; },
    addEventListener(n, f) { this.listeners[n] = f; },
    querySelector(t) { return this.children.flatMap((c) => [c, ...c.children]).find((c) => c.tagName === t) || null; },
  };
  return e;
}
const input = element("input"), box = element("ul"), head = element("head");
const script = element("script");
script.src = "file://" + site + "/recherche.js";
script.attrs["data-index"] = fs.readdirSync(site).find((n) => n.toLowerCase() === "recherche") + "/";
const context = {
  document: {
    currentScript: script, head,
    getElementById: (id) => (id === "recherche" ? input : id === "recherche-resultats" ? box : null),
    createElement: element,
  },
};
context.window = context;
vm.createContext(context);
// A script element added to the head is loaded at once.
head.onappend = (s) => {
  const file = s.src.replace(/^file:\/\//, "");
  if (!fs.existsSync(file)) { s.onerror(); return; }
  vm.runInContext(fs.readFileSync(file, "utf8"), context, { filename: file });
};
vm.runInContext(fs.readFileSync(path.join(site, "recherche.js"), "utf8"), context);
for (const q of queries) {
  input.value = q;
  input.listeners.input();
  console.log("? " + q);
  for (const li of box.children) {
    const a = li.children.find((c) => c.tagName === "a");
    if (!a) { console.log("! " + li.textContent); continue; }
    const years = li.children.find((c) => c.tagName === "span");
    console.log(a.textContent + "\t" + (years ? years.textContent : "") + "\t" +
                path.relative(site, a.href.replace(/^file:\/\//, "")));
  }
}
