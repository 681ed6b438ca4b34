// The page's modules import in one direction only: platform, model, toolkit,
// views, commands, then main.js (with the test hooks). No circle, no import
// that runs upward, no view that imports another view, no DOM in the model.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";

const UI = resolve(import.meta.dirname, "../../ui");
const RANK = { platform: 0, model: 1, toolkit: 2, views: 3, commands: 4, top: 5 };

function modules(dir = UI) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...modules(path));
    else if (name.endsWith(".js")) out.push(relative(UI, path));
  }
  return out;
}

const layerOf = (mod) => {
  const head = mod.split("/")[0];
  return head in RANK ? head : "top";
};
// A view is one folder under views/: its files may import each other.
const viewOf = (mod) => (mod.startsWith("views/") ? mod.split("/")[1] : null);

function stripComments(source) {
  return source.replace(/\/\*[\s\S]*?\*\//g, "").replace(/(^|[^:\\])\/\/.*$/gm, "$1");
}

// Packages from npm the page bundles: a parser needs no page either.
const PACKAGES = new Set(["markdown-it", "markdown-it-mark"]);

function importsOf(mod) {
  const source = readFileSync(join(UI, mod), "utf8");
  const specs = [...source.matchAll(/^\s*(?:import|export)\s[^;]*?from\s+"([^"]+)"/gm)].map((m) => m[1]);
  specs.push(...[...source.matchAll(/^\s*import\s+"([^"]+)"/gm)].map((m) => m[1]));
  specs.push(...[...source.matchAll(/\bimport\(\s*"([^"]+)"\s*\)/g)].map((m) => m[1]));
  return specs.flatMap((spec) => {
    if (PACKAGES.has(spec)) return [];
    assert.ok(spec.startsWith("."), `${mod} imports "${spec}": the page uses its own modules only`);
    return [relative(UI, resolve(dirname(join(UI, mod)), spec))];
  });
}

const all = modules();
const graph = new Map(all.map((m) => [m, importsOf(m)]));

test("every import names an existing module", () => {
  for (const [mod, deps] of graph) for (const dep of deps) assert.ok(graph.has(dep), `${mod} imports missing ${dep}`);
});

test("imports run downward, and no view imports another view", () => {
  const faults = [];
  for (const [mod, deps] of graph) {
    for (const dep of deps) {
      const from = layerOf(mod);
      const to = layerOf(dep);
      if (RANK[to] > RANK[from]) faults.push(`${mod} (${from}) imports ${dep} (${to})`);
      if (from === "views" && to === "views" && viewOf(mod) !== viewOf(dep))
        faults.push(`view ${mod} imports another view's ${dep}`);
    }
  }
  assert.deepEqual(faults, []);
});

test("the import graph has no circle", () => {
  const state = new Map(); // module -> "open" | "done"
  const path = [];
  const visit = (mod) => {
    if (state.get(mod) === "done") return;
    if (state.get(mod) === "open") assert.fail("import circle: " + [...path.slice(path.indexOf(mod)), mod].join(" → "));
    state.set(mod, "open");
    path.push(mod);
    for (const dep of graph.get(mod) || []) visit(dep);
    path.pop();
    state.set(mod, "done");
  };
  for (const mod of graph.keys()) visit(mod);
});

test("the model and the platform's store and hub never touch the page", () => {
  const noDom = all.filter((m) => layerOf(m) === "model" || ["platform/hub.js", "platform/events.js"].includes(m));
  assert.ok(noDom.length > 5);
  // Timers are the only globals of the window a model module may use.
  const dom = /\b(document|window|Element|Node|HTMLElement|getComputedStyle|requestAnimationFrame|localStorage)\b/;
  for (const mod of noDom) {
    const code = stripComments(readFileSync(join(UI, mod), "utf8")).replace(/"(?:[^"\\]|\\.)*"/g, '""');
    const hit = code.match(dom);
    assert.equal(hit, null, `${mod} uses ${hit?.[0]}`);
  }
});
