// The token tables: every palette sets every colour token, so a swatch drawn
// with its palette's class never borrows a colour from the page's palette.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

const css = readFileSync(new URL("../../ui/styles/palettes.css", import.meta.url), "utf8");
const registry = readFileSync(new URL("../../ui/model/palettes.js", import.meta.url), "utf8");

const blocks = [...css.matchAll(/([^{}]+)\{([^}]*)\}/g)].map(([, selector, body]) => ({
  selector: selector.replace(/\/\*[\s\S]*?\*\//g, "").trim(),
  tokens: Object.fromEntries([...body.matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)].map(([, k, v]) => [k, v.trim()])),
}));
const paletteBlock = (id) => blocks.find((b) => b.selector.split(/\s*,\s*/).includes(".pal-" + id));
const ids = [...registry.matchAll(/\{ id: "(\w+)", name: "([^"]+)", kind: "(night|day)" \}/g)].map((m) => m[1]);

test("the registry lists the six palettes in display order", () => {
  assert.deepEqual(ids, ["encre", "ardoise", "foret", "papier", "agrumes", "brume"]);
});

test("every palette defines the same colour tokens as the default", () => {
  const encre = paletteBlock("encre");
  assert.ok(encre.selector.includes(":root"), "Encre is the default of the whole page");
  const names = Object.keys(encre.tokens).sort();
  assert.equal(names.length, 54);
  for (const id of ids) assert.deepEqual(Object.keys(paletteBlock(id).tokens).sort(), names, id);
});

test("Ardoise and Forêt keep Encre's status, comparison, shadow and word-count colours", () => {
  const kept = ["--ventre", "--respir", "--ecrit", "--esq", "--dev", "--add", "--scrim", "--rem-bg", "--rem-ink",
    "--dadd-bg", "--dadd-ink", "--sh-lg", "--sh-md", "--mark-edge", "--wcx-done-bg", "--wcx-todo-ink", "--hl1"];
  const encre = paletteBlock("encre").tokens;
  for (const id of ["ardoise", "foret"]) {
    for (const token of kept) assert.equal(paletteBlock(id).tokens[token], encre[token], `${id} ${token}`);
  }
  assert.equal(paletteBlock("papier").tokens["--ecrit"], "#7e6516");
});

test("colour values are colour notations and the validation colour never changes", () => {
  const notation = /^(#[0-9a-f]{3,4}|#[0-9a-f]{6}|#[0-9a-f]{8}|rgba\(\d+,\s*\d+,\s*\d+,\s*[\d.]+\)|transparent)$/i;
  for (const block of blocks) {
    for (const [token, value] of Object.entries(block.tokens)) assert.match(value, notation, `${block.selector} ${token}`);
  }
  for (const id of ids) assert.equal(paletteBlock(id).tokens["--hl1"], "rgba(157,194,58,.5)");
});
