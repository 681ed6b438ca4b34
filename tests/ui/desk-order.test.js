// The timeline's order rules and the texts composed from word counts.
import assert from "node:assert/strict";
import { test } from "node:test";
import { esc } from "../../ui/model/esc.js";
import { badge, wcText } from "../../ui/toolkit/phrases.js";
import {
  filterCount,
  isShown,
  placeBefore,
  placeInSection,
  progress,
  secCount,
  sectionsOf,
  statVar,
} from "../../ui/model/order.js";

const cards = (spec) => spec.split(" ").map((w) => ({ id: w, p: w.replace(/\d+$/, "") }));
const ids = (list) => list.map((c) => c.id).join(" ");

test("esc escapes markup characters, ampersand first, and leaves the apostrophe", () => {
  for (const [input, out] of [
    ['a & <b> "c" l\'été', "a &amp; &lt;b&gt; &quot;c&quot; l'été"],
    ["&lt;", "&amp;lt;"],
    [undefined, ""],
    [null, ""],
    [12, "12"],
  ]) {
    assert.equal(esc(input), out, String(input));
  }
});

test("statVar maps statuses by substring in order, unknown ones to --dev", () => {
  for (const [s, v] of [
    ["[ÉCRIT]", "--ecrit"],
    ["[ESQUISSÉ]", "--esq"],
    ["[À AJOUTER]", "--add"],
    ["[À DÉVELOPPER]", "--dev"],
    ["[écrit]", "--dev"],
    ["brouillon", "--dev"],
    [undefined, "--dev"],
  ]) {
    assert.equal(statVar(s), v, String(s));
  }
});

test("sections come in order of first appearance; an empty project has I", () => {
  assert.deepEqual(sectionsOf([]), ["I"]);
  assert.deepEqual(sectionsOf(cards("II1 I1 II2 III1 I2")), ["II", "I", "III"]);
});

test("counts ignore the other filter and an unknown status counts nowhere", () => {
  const list = [
    { p: "I", s: "[ÉCRIT]" },
    { p: "II", s: "[ÉCRIT]" },
    { p: "II", s: "inconnu" },
  ];
  assert.equal(filterCount(list, "all"), 3);
  assert.equal(filterCount(list, "[ÉCRIT]"), 2);
  assert.equal(filterCount(list, "[ESQUISSÉ]"), 0);
  assert.equal(secCount(list, "II"), 2);
  assert.equal(secCount(list, "all"), 3);
  assert.deepEqual(
    list.map((c) => isShown(c, "[ÉCRIT]", "II")),
    [false, true, false],
  );
  assert.equal(progress(list).written, 2);
});

test("the gauge rounds halves up", () => {
  const withWritten = (w, t) => Array.from({ length: t }, (_, k) => ({ s: k < w ? "[ÉCRIT]" : "[ESQUISSÉ]" }));
  for (const [w, t, pct] of [
    [0, 0, 0],
    [1, 8, 13],
    [3, 12, 25],
    [7, 8, 88],
    [1, 200, 1],
    [1, 3, 33],
    [2, 3, 67],
    [8, 8, 100],
  ]) {
    assert.deepEqual(progress(withWritten(w, t)), { written: w, total: t, pct }, `${w}/${t}`);
  }
});

test("a dropped card lands just before its target", () => {
  for (const [from, to, order, at] of [
    [1, 4, "a c d b e", 3], // card 2 onto card 5: position 4
    [4, 1, "a e b c d", 1], // card 5 onto card 2: position 2
    [0, 1, "a b c d e", 0],
  ]) {
    const list = cards("a b c d e");
    assert.equal(placeBefore(list, from, to), at);
    assert.equal(ids(list), order);
  }
});

test("a card joins the top of its section's block, or starts one at the end", () => {
  for (const [start, i, name, order, at] of [
    ["I1 II1 I2 III1", 3, "I", "III1 I1 II1 I2", 0], // interleaved: before the first I
    ["I1 II1 III1 III2", 3, "II", "I1 III2 II1 III1", 1],
    ["I1 II1 III1", 1, "IV", "I1 III1 II1", 2], // a new name: a new block at the end
    ["I1 II1 III1", 1, "II", "I1 III1 II1", 2], // the section's only member
    ["I1 II1", 0, "i", "II1 I1", 1], // exact and case-sensitive
  ]) {
    const list = cards(start);
    const pos = placeInSection(list, i, name);
    assert.equal(ids(list), order, start + " → " + name);
    assert.equal(pos, at);
    assert.equal(list[pos].p, name);
  }
});

test("badges and the editor's count read as composed texts", () => {
  assert.deepEqual(badge(0, 0), { text: "à écrire", style: "todo" });
  assert.deepEqual(badge(480, 120), { text: "✓ 120/480", style: "done" });
  assert.deepEqual(badge(1, 0), { text: "1 mot", style: "done" });
  assert.deepEqual(badge(2, 0), { text: "2 mots", style: "done" });
  assert.equal(wcText(0), "· à écrire");
  assert.equal(wcText(12), "· 12 mots");
  assert.equal(wcText(1), "· 1 mot");
});
