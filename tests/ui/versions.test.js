// Versions of a cartouche: the word comparison, the 25-entry cut, the date
// text, the list entries' counts and previews, and the history following
// its cartouche.
import assert from "node:assert/strict";
import { test } from "node:test";
import { emit, on } from "../../ui/platform/hub.js";
import { EV } from "../../ui/platform/events.js";
import { ws } from "../../ui/model/state.js";
import { diffWords, tokens } from "../../ui/model/word-diff.js";
import { MAX_VERSIONS, addVersion, histFmt, histSnap, versionPreview, versionWords } from "../../ui/model/versions.js";

// The comparison exactly as its definition reads: the full table of the
// longest common subsequences of the tails, then the walk.
function tableWalk(a, b) {
  const A = tokens(a);
  const B = tokens(b);
  const n = A.length;
  const m = B.length;
  const L = Array.from({ length: n + 1 }, () => new Array(m + 1).fill(0));
  for (let i = n - 1; i >= 0; i--)
    for (let j = m - 1; j >= 0; j--) L[i][j] = A[i] === B[j] ? L[i + 1][j + 1] + 1 : Math.max(L[i + 1][j], L[i][j + 1]);
  const left = [];
  const right = [];
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (A[i] === B[j]) {
      left.push({ t: A[i++], mark: "" });
      right.push({ t: B[j++], mark: "" });
    } else if (L[i + 1][j] >= L[i][j + 1]) left.push({ t: A[i++], mark: "rem" });
    else right.push({ t: B[j++], mark: "add" });
  }
  while (i < n) left.push({ t: A[i++], mark: "rem" });
  while (j < m) right.push({ t: B[j++], mark: "add" });
  return { left: joined(left), right: joined(right) };
}

// Tokens marked alike joined into runs, as the comparison hands them over.
function joined(toks) {
  const out = [];
  for (const { t, mark } of toks) {
    if (out.length && out.at(-1).mark === mark) out.at(-1).t += t;
    else out.push({ t, mark });
  }
  return out.filter((r) => r.t);
}

// A side written compactly: marked runs in brackets, "-" removed, "+" added.
const side = (toks) => toks.map(({ t, mark }) => (mark ? `[${mark === "rem" ? "-" : "+"}${t}]` : t)).join("");

test("texts are cut into words and white-space runs, alternating", () => {
  for (const [text, expected] of [
    ["", [""]],
    ["mot", ["mot"]],
    ["un deux", ["un", " ", "deux"]],
    [" un", ["", " ", "un"]],
    ["un ", ["un", " ", ""]],
    ["un \n\t deux", ["un", " \n\t ", "deux"]],
    ["l'été\u00a0dernier\u2009!", ["l'été", "\u00a0", "dernier", "\u2009", "!"]],
  ]) {
    assert.deepEqual(tokens(text), expected, JSON.stringify(text));
  }
});

test("the comparison marks exactly the tokens that changed", () => {
  for (const [a, b, left, right] of [
    ["un deux", "un deux", "un deux", "un deux"],
    ["un deux", "un trois", "un [-deux]", "un [+trois]"],
    ["un deux", "un  deux", "un[- ]deux", "un[+  ]deux"],
    ["un\ndeux", "un deux", "un[-\n]deux", "un[+ ]deux"],
    ["", "mot", "", "[+mot]"],
    ["mot", "", "[-mot]", ""],
    ["a b c", "a c", "a [-b ]c", "a c"],
    ["a c", "a b c", "a c", "a [+b ]c"],
    // A tie takes the removal first.
    ["a b", "b a", "[-a ]b", "b[+ a]"],
    ["x", "y", "[-x]", "[+y]"],
    [" début", "début", "[- ]début", "début"],
    ["même début, fin", "même début; fin", "même [-début,] fin", "même [+début;] fin"],
  ]) {
    const got = diffWords(a, b);
    assert.deepEqual([side(got.left), side(got.right)], [left, right], `${JSON.stringify(a)} ⇄ ${JSON.stringify(b)}`);
    assert.deepEqual(got, tableWalk(a, b));
  }
});

test("the comparison is the table walk's on random texts, whatever memory it may keep", () => {
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x80000000;
  const pieces = ["le", "la", "mer", "", "vent", " ", "  ", "\n", "\n\n"];
  const text = (max) => Array.from({ length: Math.floor(random() * max) }, () => pieces[Math.floor(random() * pieces.length)]).join("");
  // Lowering the memory bound makes the walk compute its levels again in stretches.
  for (const kept of [undefined, 0, 5, 64]) {
    for (let c = 0; c < 1500; c++) {
      // Texts that open alike now and then: the walk passes their common opening unmarked.
      const head = c % 3 ? "" : text(12);
      const a = head + text(c % 10 === 0 ? 160 : 14);
      const b = head + text(c % 10 === 0 ? 160 : 14);
      assert.deepEqual(diffWords(a, b, kept), tableWalk(a, b), `${JSON.stringify(a)} ⇄ ${JSON.stringify(b)} (kept ${kept})`);
    }
  }
});

test("two versions of 60,000 words differing in a few places mark just those words", () => {
  const lexicon = "le la les un une il elle marchait long du quai mains dans poches ville pluie port lettre".split(" ");
  const base = Array.from({ length: 60000 }, (_, k) => lexicon[(k * 7 + (k >> 3)) % lexicon.length]);
  for (const places of [1, 100]) {
    const changed = [...base];
    const at = Array.from({ length: places }, (_, p) => Math.floor(((p + 0.5) * base.length) / places));
    for (const [p, k] of at.entries()) changed[k] = "mot" + p;
    const [a, b] = [base.join(" "), changed.join(" ")];
    const { left, right } = diffWords(a, b);
    assert.equal(left.map((r) => r.t).join(""), a);
    assert.equal(right.map((r) => r.t).join(""), b);
    assert.deepEqual(
      left.filter((r) => r.mark).map((r) => [r.t, r.mark]),
      at.map((k) => [base[k], "rem"]),
    );
    assert.deepEqual(
      right.filter((r) => r.mark).map((r) => [r.t, r.mark]),
      at.map((k, p) => ["mot" + p, "add"]),
    );
    assert.equal(left.length, 2 * places + 1, "unmarked text between the changes is one run");
  }
});

// Both texts whole, and the unmarked parts of each side the same text.
function alignsBoth(got, a, b, label) {
  const text = (runs, keep) => runs.filter((r) => keep(r.mark)).map((r) => r.t).join("");
  assert.equal(text(got.left, () => true), a, label);
  assert.equal(text(got.right, () => true), b, label);
  assert.equal(text(got.left, (m) => m === ""), text(got.right, (m) => m === ""), label);
  assert.ok(got.left.every((r) => r.mark !== "add") && got.right.every((r) => r.mark !== "rem"), label);
}

test("past its bound the comparison is simplified and says so; it still holds both texts, aligned", () => {
  let seed = 11;
  const random = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x80000000;
  const pieces = ["le", "la", "mer", "", "vent", " ", "  ", "\n", "\n\n", "mer\n"];
  const text = (max) => Array.from({ length: Math.floor(random() * max) }, () => pieces[Math.floor(random() * pieces.length)]).join("");
  let simplified = 0;
  for (const kept of [undefined, 5]) {
    for (let c = 0; c < 1500; c++) {
      const head = c % 3 ? "" : text(12);
      const a = head + text(c % 10 === 0 ? 400 : 30);
      const b = c % 7 === 0 ? a : head + text(c % 10 === 0 ? 400 : 30);
      const label = `${JSON.stringify(a)} ⇄ ${JSON.stringify(b)}`;
      // No work allowed to the exact walk: only equal texts escape the simpler way.
      const got = diffWords(a, b, kept, 0);
      alignsBoth(got, a, b, label);
      if (got.simplified) simplified++;
      else assert.deepEqual(got, tableWalk(a, b), label);
      assert.equal(Boolean(got.simplified), a !== b, label);
      // A bound of work that the walk fits in: today's marks, not simplified.
      assert.deepEqual(diffWords(a, b, kept, 1e9), tableWalk(a, b), label);
    }
  }
  assert.ok(simplified > 2000);
});

test("two 60,000-word versions far apart: unchanged paragraphs anchor, rewritten ones are marked whole, edited ones word by word", () => {
  let seed = 5;
  const random = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x80000000;
  const vocabulary = (prefix) => Array.from({ length: 3000 }, (_, k) => prefix + k.toString(36));
  const [before, after] = [vocabulary("m"), vocabulary("r")];
  const words = (count, from) => Array.from({ length: count }, () => from[Math.floor(random() * random() * from.length)]);
  const paragraph = (ws) => ws.join(" ");
  // 4,000 paragraphs of 15 words; in the second version one in two is rewritten, one in ten has a word changed.
  const pairs = Array.from({ length: 4000 }, (_, p) => {
    const old = words(15, before);
    if (p % 2 === 1) return [old, words(15, after)];
    if (p % 10 === 4) return [old, old.map((w, k) => (k === p % 15 ? "changé" : w))];
    return [old, old];
  });
  const a = pairs.map(([old]) => paragraph(old)).join("\n");
  const b = pairs.map(([, now]) => paragraph(now)).join("\n");
  const got = diffWords(a, b);
  assert.equal(got.simplified, true);
  alignsBoth(got, a, b, "far apart");
  // A rewritten paragraph marked with its line break; an edited one by the rule, its line break unmarked.
  const expected = { left: [], right: [] };
  for (const [p, [old, now]] of pairs.entries()) {
    const nl = p + 1 < pairs.length ? "\n" : "";
    if (p % 2 === 1) {
      expected.left.push({ t: paragraph(old) + nl, mark: "rem" });
      expected.right.push({ t: paragraph(now) + nl, mark: "add" });
      continue;
    }
    const walk = tableWalk(paragraph(old), paragraph(now));
    expected.left.push(...walk.left, { t: nl, mark: "" });
    expected.right.push(...walk.right, { t: nl, mark: "" });
  }
  assert.deepEqual(got.left, joined(expected.left));
  assert.deepEqual(got.right, joined(expected.right));
});

const card = (hist, full = "maintenant") => ({ id: "c1", p: "I", t: "T", r: "", s: "[ÉCRIT]", x: "", full, hist });
const versions = (count) => Array.from({ length: count }, (_, k) => ({ ts: 1000 - k, full: "v" + (count - k) }));

function withCard(c, fn) {
  Object.assign(ws, { beats: [c], sel: 0, PROJ_FILE: null, histCard: null });
  const notices = [];
  const off = on(EV.NOTICE, ({ message }) => notices.push(message));
  try {
    return fn(notices);
  } finally {
    off();
    Object.assign(ws, { beats: [], sel: null });
  }
}

test("a version goes in front and the list is cut back to its 25 newest", () => {
  for (const [before, after, oldest] of [
    [0, 1, "maintenant"],
    [24, 25, "v1"],
    [25, 25, "v2"],
    // A longer list from a project file is cut only when a version is added.
    [30, 25, "v7"],
  ]) {
    const c = card(versions(before));
    addVersion(c, c.full, 5000);
    assert.equal(c.hist.length, after, `${before} versions`);
    assert.deepEqual(c.hist[0], { ts: 5000, full: "maintenant" });
    assert.equal(c.hist.at(-1).full, oldest);
  }
  const fromFile = card(versions(30));
  withCard(fromFile, () => histSnap(false));
  assert.equal(fromFile.hist.length, MAX_VERSIONS);
  const noList = { id: "c2", full: "" };
  addVersion(noList, "", 1);
  assert.deepEqual(noList.hist, [{ ts: 1, full: "" }]);
});

test("recording adds a version only when it changes something; forced, it says so", async () => {
  const cases = [
    // [forced, full, versions before, versions after, messages]; the
    // "version enregistrée ✓" of a forced one waits for a committed save.
    [false, "", [], 0, []],
    [true, "", [], 1, []],
    [false, "texte", [], 1, []],
    [false, "texte", [{ ts: 1, full: "texte" }], 1, []],
    [true, "texte", [{ ts: 1, full: "texte" }], 1, ["déjà la version courante"]],
    [false, "texte", [{ ts: 1, full: "autre" }, { ts: 0, full: "texte" }], 3, []],
  ];
  for (const [forced, full, hist, count, messages] of cases) {
    const c = card(hist.map((v) => ({ ...v })), full);
    const said = await withCard(c, async (notices) => {
      await histSnap(forced);
      return notices;
    });
    assert.equal(c.hist.length, count, JSON.stringify([forced, full, hist]));
    assert.deepEqual(said, messages);
    if (count > hist.length) assert.equal(c.hist[0].full, full);
  }
  // Nothing selected: nothing recorded.
  Object.assign(ws, { beats: [card([])], sel: null });
  assert.equal(await histSnap(true), false);
  assert.deepEqual(ws.beats[0].hist, []);
});

test("the date of a version reads in French, in local time, with an en dash", () => {
  for (const [date, text] of [
    [new Date(2025, 2, 3, 14, 5), "lundi 3 mars 2025 – 14:05"],
    [new Date(2025, 2, 3, 9, 5), "lundi 3 mars 2025 – 09:05"],
    [new Date(2025, 0, 1, 0, 0), "mercredi 1 janvier 2025 – 00:00"],
    [new Date(2024, 7, 31, 23, 59), "samedi 31 août 2024 – 23:59"],
    [new Date(2023, 11, 10, 12, 30), "dimanche 10 décembre 2023 – 12:30"],
  ]) {
    assert.equal(histFmt(date.getTime()), text);
  }
  for (const bad of [undefined, null, "x", {}, NaN]) assert.equal(histFmt(bad), "date inconnue");
});

test("a list entry counts words on the text with its tags deleted and previews 90 characters", () => {
  for (const [full, words] of [
    ["", 0],
    ["   ", 0],
    ["un deux trois", 3],
    ["<div>un deux</div><div>trois</div>", 2], // the tag leaves nothing between deux and trois
    ["<div>un</div> <div>deux</div>", 2],
    ["a &amp; b", 3],
    ["<div><br></div>", 0],
  ]) {
    assert.equal(versionWords(full), words, full);
  }
  for (const [full, preview] of [
    ["<div>Un</div><div>deux</div>", "Un deux…"],
    ["  un \n\n deux  ", "un deux…"],
    ["", "…"],
    ["x".repeat(200), "x".repeat(90) + "…"],
    ["😀".repeat(100), "😀".repeat(90) + "…"],
    // Long texts: read from their opening, whatever falls at its cut.
    ["<div>" + "mot ".repeat(2000) + "</div>", "mot ".repeat(22) + "mo…"],
    [" ".repeat(4090) + "<div class=\"x\">un</div>" + " deux".repeat(100), "un" + " deux".repeat(17) + " de…"],
    ["a".repeat(4094) + "<b>" + "c".repeat(10), "a".repeat(90) + "…"],
  ]) {
    assert.equal(versionPreview(full), preview, full);
  }
});

test("a history whose cartouche is gone closes before anything is drawn", () => {
  const a = card([]);
  const b = card([]);
  for (const [event, beats, open] of [
    [EV.CARDS_CHANGED, [a, b], a],
    [EV.CARDS_CHANGED, [b], null],
    [EV.PROJECT_LOADED, [{ ...a }], null], // another record at the same position
  ]) {
    Object.assign(ws, { beats, histCard: a });
    emit(event);
    assert.equal(ws.histCard, open);
  }
  Object.assign(ws, { beats: [], histCard: null });
});
