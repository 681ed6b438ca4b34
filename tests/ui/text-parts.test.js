// A text kept as its parts: the spliced text is always the parts joined, the
// counts by difference always those of the whole text, and the whole text is
// counted again exactly when a part could run into the next one.
import assert from "node:assert/strict";
import { test } from "node:test";
import { endsItsLine, makeTextParts } from "../../ui/model/text-parts.js";
import { LINES, LOOSE } from "./stored-lines.js";

// A stand-in for the page's counts with the same rule at part boundaries:
// closing block tags end a line, other tags vanish, so loose parts can join
// their words to the next part's.
function countOf(markup) {
  const text = markup.replace(/<\/(div|p|li|h[1-6]|blockquote)>/gi, "\n").replace(/<[^>]*>/g, "");
  const words = text.trim() ? text.trim().split(/\s+/) : [];
  return { words: words.length, valid: words.filter((w) => w.startsWith("✓")).length };
}

function counted() {
  const calls = { part: 0, whole: 0 };
  const parts = makeTextParts(
    (p) => (calls.part++, countOf(p)),
    (t) => (calls.whole++, countOf(t)),
  );
  return { parts, calls };
}

test("which parts end their line, so that their words never join the next part's", () => {
  const cases = [
    ['<div class="el-action">Marie entre.</div>', true],
    ["<div><br></div>", true],
    ["<DIV>x</DIV>", true],
    ["<p>un</p>", true],
    ['<li value="2">deux</li>', true],
    ["<h3>titre</h3>", true],
    ["<blockquote>cité</blockquote>", true],
    ["<div>a<span>b</span></div>", true],
    ["<div>a</div >", false],
    ["<span>mot</span>", false],
    ["mot", false],
    ["<pre>code</pre>", false],
    ["<ul><li>x</li></ul>", false],
    ["<div>a</p>", false],
    ["<divx>a</divx>", false],
    ["<div><plaintext>a</plaintext></div>", false],
    ["", false],
  ];
  for (const [part, ends] of cases) assert.equal(endsItsLine(part), ends, part);
  // The lines whose counts the page is shown to add up (end to end), and pieces whose counts do not.
  for (const part of LINES) assert.ok(endsItsLine(part), part);
  for (const part of LOOSE) assert.ok(!endsItsLine(part), part);
});

// Deterministic pseudo-random edits.
function rng(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32);
}
const WORDS = ["Marie", "entre", "✓validé", "la", "nuit", "—", "!", "l'été", "a&amp;b", "x<br>y", "&nbsp;", 'dit "non"\\', "\t\u2028🎬"];

test("any sequence of edits gives the parts joined and the counts of the whole text", () => {
  for (const seed of [1, 2, 3, 4, 5]) {
    const rand = rng(seed);
    const pick = (xs) => xs[Math.floor(rand() * xs.length)];
    const line = () => {
      const words = Array.from({ length: Math.floor(rand() * 6) }, () => pick(WORDS)).join(pick([" ", "  ", "\n"]));
      if (rand() < 0.003) return `<span>${words}</span>`; // a loose part
      return `<div class="el-${pick(["action", "dialog", "scene"])}">${words || "<br>"}</div>`;
    };
    let list = Array.from({ length: 200 }, line);
    const { parts, calls } = counted();
    parts.reset(list, list.join(""));
    for (let step = 0; step < 300; step++) {
      const next = list.slice();
      const k = Math.floor(rand() * next.length);
      const kind = rand();
      if (kind < 0.5) next[k] = line();
      else if (kind < 0.65) next.splice(k + 1, 0, line());
      else if (kind < 0.8 && next.length > 1) next.splice(k, 2, line());
      else if (kind < 0.9) next.splice(k, 1);
      else if (kind < 0.93) next.splice(k, 0, ...Array.from({ length: 70 }, line));
      else next.splice(0, next.length, ...next.slice(0, k));
      list = next;
      const got = parts.update(list);
      const whole = list.join("");
      assert.equal(got.full, whole, `seed ${seed}, step ${step}`);
      assert.deepEqual({ words: got.words, valid: got.valid }, countOf(whole), `seed ${seed}, step ${step}`);
    }
    assert.ok(calls.whole < 150, `seed ${seed}: counted whole ${calls.whole} times of 300`);
  }
});

test("typing in one part counts that part before and after, never the whole text", () => {
  const list = Array.from({ length: 3000 }, (_, k) => `<div class="el-action">ligne ${k} de la scène</div>`);
  const { parts, calls } = counted();
  parts.reset(list, list.join(""));
  calls.whole = 0;
  const edited = list.slice();
  edited[1500] = '<div class="el-action">ligne 1500 de la scène, reprise</div>';
  const got = parts.update(edited);
  assert.deepEqual(calls, { part: 2, whole: 0 });
  assert.equal(got.words, 3000 * 5 + 1);
  assert.equal(got.full, edited.join(""));
  // Nothing changed: nothing counted.
  assert.equal(parts.update(edited.slice()).full, got.full);
  assert.deepEqual(calls, { part: 2, whole: 0 });
});

test("a loose part, or many parts at once, makes the whole text counted again", () => {
  const list = ["<div>un deux</div>", "<div>trois</div>", "<div>quatre</div>"];
  const cases = [
    ["a loose part comes in", (l) => l.toSpliced(1, 1, "<span>trois</span>")],
    ["many parts come in", (l) => l.toSpliced(1, 0, ...Array.from({ length: 70 }, () => "<div>mot</div>"))],
  ];
  for (const [name, edit] of cases) {
    const { parts, calls } = counted();
    parts.reset(list, list.join(""));
    calls.whole = 0;
    const next = edit(list);
    const got = parts.update(next);
    assert.equal(calls.whole, 1, name);
    assert.equal(got.words, countOf(next.join("")).words, name);
  }
});
