// The checks of the generated pages: the Nu HTML checker (vnu.jar, run by
// the system's java) and axe, run in jsdom, on each page given.
// Usage: node check.js PAGE... ; prints one line for each problem found
// ("page: nu: message" or "page: axe: rule: what"), nothing when there is
// none, and ends with status 1 when there is one.
"use strict";
const { spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const { JSDOM, VirtualConsole } = require("jsdom");
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const vnu = require("vnu-jar");

async function main(pages) {
  const problems = [];
  // The Nu checker, on every page at once; warnings count too. It writes
  // its report on standard error.
  const run = spawnSync("java", ["-jar", vnu, "--format", "json", "--exit-zero-always", ...pages], { encoding: "utf8" });
  if (run.error || run.status !== 0) throw new Error("java -jar vnu.jar: " + (run.error || run.stderr));
  const report = run.stderr;
  for (const m of JSON.parse(report).messages) {
    const page = m.url ? path.relative(process.cwd(), decodeURIComponent(m.url.replace(/^file:/, ""))) : "?";
    problems.push(`${page}: nu: ${m.type}${m.subType ? " " + m.subType : ""}: ${m.message}` +
                  (m.lastLine ? ` (line ${m.lastLine})` : ""));
  }
  // axe, on each page as a browser would show it (without its scripts,
  // which the pages need not run to be read).
  for (const page of pages) {
    const dom = new JSDOM(fs.readFileSync(page, "utf8"), {
      url: "file://" + path.resolve(page), runScripts: "outside-only", virtualConsole: new VirtualConsole(),
    });
    dom.window.eval(axeSource);
    const result = await dom.window.axe.run(dom.window.document, { resultTypes: ["violations"] });
    for (const v of result.violations)
      for (const node of v.nodes) problems.push(`${page}: axe: ${v.id}: ${node.target.join(" ")}: ${v.help}`);
    dom.window.close();
  }
  for (const p of problems) console.log(p);
  process.exit(problems.length ? 1 : 0);
}

main(process.argv.slice(2)).catch((e) => {
  console.log("check.js: " + (e && e.stack ? e.stack : e));
  process.exit(2);
});
