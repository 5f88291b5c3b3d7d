// The relationship finder's page as a visitor uses it, in jsdom (from
// tools/site-check): each person picked by typing and a click on the first
// name found, or given in the page's address; prints the answer's lines,
// then each link of the chain with its target relative to the site folder.
// Usage: node finder.js SITE_FOLDER (QUERY1 QUERY2 | ?p1=N&p2=M)
"use strict";
const path = require("path");
const { JSDOM, VirtualConsole } = require(path.join(__dirname, "../../../tools/site-check/node_modules/jsdom"));
const site = path.resolve(process.argv[2]);
const asked = process.argv.slice(3);

function until(test, what) {
  return new Promise((resolve, reject) => {
    const start = Date.now();
    (function poll() {
      const got = test();
      if (got) return resolve(got);
      if (Date.now() - start > 5000) return reject(new Error("waited in vain for " + what));
      setTimeout(poll, 10);
    })();
  });
}

async function main() {
  const page = path.join(site, "parente", "index.htm");
  const query = asked.length === 1 ? asked[0] : "";
  const errors = new VirtualConsole();
  errors.on("jsdomError", (e) => console.log("! " + e.message));
  const dom = await JSDOM.fromFile(page, { runScripts: "dangerously", resources: "usable", virtualConsole: errors,
                                           url: "file://" + page + query });
  const { document, Event } = dom.window;
  await new Promise((resolve) => dom.window.addEventListener("load", resolve));
  if (!query) {
    for (let k = 1; k <= 2; ++k) {
      const input = document.getElementById("parente-" + k);
      input.value = asked[k - 1];
      input.dispatchEvent(new Event("input"));
      const button = await until(() => document.querySelector("#parente-" + k + "-liste button"), "a name for " + asked[k - 1]);
      button.click();
    }
  }
  const out = document.getElementById("parente-reponse");
  await until(() => out.querySelector("p.lien"), "the answer");
  for (const p of out.querySelectorAll("p")) console.log(p.textContent);
  for (const a of out.querySelectorAll("ol.chaine a"))
    console.log(a.textContent + "\t" + path.relative(site, decodeURIComponent(a.href.replace(/^file:\/\//, ""))));
  dom.window.close();
}
main().catch((e) => { console.log("! " + e.message); process.exit(1); });
