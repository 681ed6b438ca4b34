// The cached project serialisation must give exactly JSON.stringify(cards).
import assert from "node:assert/strict";
import { test } from "node:test";
import { adoptStored, knowJSON, projectJSON, projectValue } from "../../ui/model/project-json.js";
import { makeTextParts } from "../../ui/model/text-parts.js";

// A small deterministic generator, so a failure can be replayed.
function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s ^ (s >>> 15), 0x2c1b3c6d) + 0x9e3779b9) >>> 0;
    return s / 2 ** 32;
  };
}

const texts = ["", "un", "<div>deux &amp; trois</div>", 'guillemets " et \\ barre', "é\u2028\u0000", "x".repeat(50)];

function makeCard(r, k) {
  const card = { id: "c_" + k, p: "I", t: "T" + k, r: "", s: "[ÉCRIT]", x: "", full: texts[k % texts.length] };
  if (r() < 0.7) card.hist = Array.from({ length: Math.floor(r() * 4) }, (_, v) => ({ ts: 1000 + v, full: texts[v % texts.length] }));
  return card;
}

// Each edit changes the project in place, as the interface's parts do.
const edits = [
  (cards, r) => (pick(cards, r).full += "a"),
  (cards, r) => (pick(cards, r).t = texts[Math.floor(r() * texts.length)]),
  (cards, r) => (pick(cards, r).s = "[ESQUISSÉ]"),
  (cards, r) => {
    const c = pick(cards, r);
    if (!Array.isArray(c.hist)) c.hist = [];
    c.hist.unshift({ ts: 5000, full: c.full });
    if (c.hist.length > 3) c.hist.length = 3;
  },
  (cards, r) => {
    const h = versions(cards, r);
    if (h.length) h[0] = { ts: 1, full: "restauré" };
  },
  (cards, r) => {
    const h = versions(cards, r);
    if (h.length) h[h.length - 1].full = "changée en place";
  },
  (cards, r) => versions(cards, r).splice(0, 1),
  (cards, r) => cards.splice(Math.floor(r() * cards.length), 0, makeCard(r, cards.length + 100)),
  (cards, r) => cards.length > 1 && cards.splice(Math.floor(r() * cards.length), 1),
  (cards, r) => {
    const i = Math.floor(r() * cards.length);
    const j = Math.floor(r() * cards.length);
    [cards[i], cards[j]] = [cards[j], cards[i]];
  },
  (cards, r) => delete pick(cards, r).x,
  (cards, r) => (pick(cards, r).x = "résumé"), // re-added: now last in key order
  (cards, r) => (pick(cards, r).extra = undefined),
  (cards, r) => (pick(cards, r).n = r() < 0.5 ? NaN : -0),
  (cards, r) => (pick(cards, r).obj = { a: [1] }),
  (cards, r) => {
    const c = pick(cards, r);
    if (c.obj) c.obj.a.push(2); // nested change the memo cannot see: never memoised
  },
  (cards, r) => (pick(cards, r).hist = "pas une liste"),
  (cards, r) => (pick(cards, r).hist = [{ ts: 1, full: "x", meta: { v: 1 } }]),
];
const pick = (cards, r) => cards[Math.floor(r() * cards.length)];
const versions = (cards, r) => {
  const h = pick(cards, r).hist;
  return Array.isArray(h) ? h : [];
};

test("the cached serialisation equals JSON.stringify after every kind of edit", () => {
  for (let seed = 1; seed <= 40; seed++) {
    const r = rng(seed);
    const cards = Array.from({ length: 6 }, (_, k) => makeCard(r, k));
    assert.equal(projectJSON(cards), JSON.stringify(cards));
    for (let step = 0; step < 150; step++) {
      const e = Math.floor(r() * edits.length);
      edits[e](cards, r);
      assert.equal(projectJSON(cards), JSON.stringify(cards), `seed ${seed}, step ${step}, edit ${e}`);
    }
  }
});

test("each value says which stretch of the previous one it replaced, and its length unbuilt", () => {
  for (let seed = 1; seed <= 20; seed++) {
    const r = rng(seed);
    const cards = Array.from({ length: 6 }, (_, k) => makeCard(r, k));
    let previous = projectValue(cards);
    assert.equal(previous.edit.insert, null, "a first value has nothing to replace");
    for (let step = 0; step < 150; step++) {
      const e = Math.floor(r() * edits.length);
      edits[e](cards, r);
      const value = projectValue(cards);
      const label = `seed ${seed}, step ${step}, edit ${e}`;
      assert.equal(value.length, JSON.stringify(cards).length, label);
      const { base, token, at, remove, removed, insert } = value.edit ?? {};
      if (cards.length && previous.edit) {
        assert.equal(base, previous.edit.token, label);
        assert.notEqual(token, base, label);
        const before = previous.text();
        assert.equal(before.slice(at, at + remove), removed, label);
        assert.equal(before.slice(0, at) + insert + before.slice(at + remove), value.text(), label);
      }
      assert.equal(value.text(), JSON.stringify(cards), label);
      previous = value;
    }
  }
});

// Edits that name the records they changed, as the commands tell the save.
const toldEdits = [
  (cards, r) => {
    const c = pick(cards, r);
    c.full += "b";
    return c;
  },
  (cards, r) => {
    const c = pick(cards, r);
    c.hist = [{ ts: 7, full: c.full }, ...(Array.isArray(c.hist) ? c.hist : [])].slice(0, 3);
    return [c];
  },
  (cards, r) => {
    const i = Math.floor(r() * cards.length);
    const [c] = cards.splice(i, 1);
    cards.splice(Math.floor(r() * (cards.length + 1)), 0, c);
    return [];
  },
  (cards, r) => {
    const c = makeCard(r, cards.length + 500);
    cards.splice(Math.floor(r() * cards.length), 0, c);
    return [c];
  },
  (cards, r) => {
    const [c] = cards.splice(Math.floor(r() * cards.length), 1);
    c.p = "II";
    cards.push(c);
    return [c];
  },
];

test("a value told which records changed, or that only the order did, is the same text", () => {
  for (let seed = 1; seed <= 20; seed++) {
    const r = rng(seed);
    const cards = Array.from({ length: 8 }, (_, k) => makeCard(r, k));
    let previous = projectValue(cards, []);
    for (let step = 0; step < 120; step++) {
      const told = r() < 0.8;
      const e = Math.floor(r() * (told ? toldEdits.length : 3)); // untold: the first plain edits
      const changed = told ? toldEdits[e](cards, r) : (edits[e](cards, r), null);
      const value = projectValue(cards, changed);
      const label = `seed ${seed}, step ${step}, ${told ? "told" : "untold"} edit ${e}`;
      assert.equal(value.text(), JSON.stringify(cards), label);
      const { at, remove, insert } = value.edit;
      const before = previous.text();
      assert.equal(before.slice(0, at) + insert + before.slice(at + remove), value.text(), label);
      previous = value;
    }
  }
});

test("odd lists and members serialise as JSON.stringify does", () => {
  const dated = { id: "d", when: new Date(0) };
  const withToJSON = { id: "j", toJSON: () => "J" };
  class Card {
    constructor() {
      this.id = "k";
    }
  }
  for (const cards of [[], [null], [undefined, 1, "t"], [dated], [withToJSON], [new Card()], [[1, 2]], [{}]]) {
    assert.equal(projectJSON(cards), JSON.stringify(cards));
  }
  assert.equal(projectJSON(null), "null");
  // One list emptied, refilled and shifted, as a project is edited over time.
  const list = [{ id: "a" }, { id: "b" }];
  for (const change of [
    () => (list.length = 0),
    () => list.push({ id: "c" }, { id: "d" }),
    () => list.unshift({ id: "z" }),
    () => list.shift(),
    () => list.push(list[0]),
    () => list.splice(1, 2),
  ]) {
    change();
    assert.equal(projectJSON(list), JSON.stringify(list));
  }
  const sparse = [{ id: "a" }];
  sparse[2] = { id: "c" };
  assert.equal(projectJSON(sparse), JSON.stringify(sparse));
});

// Adopts `text` for `cards` to the end; the output, or null.
function adoptAll(cards, text) {
  let told = null;
  const adoption = adoptStored(cards, text, (output) => (told = output));
  while (adoption.step());
  return told;
}

test("a project read from the store: its first write is a splice on the stored text only when that text is what the cards give", () => {
  const r = rng(7);
  const fresh = () => Array.from({ length: 5 }, (_, k) => makeCard(r, k));
  const cases = [
    { name: "as the page writes it", text: (c) => JSON.stringify(c), adopted: true },
    { name: "spaced out", text: (c) => JSON.stringify(c, null, 1), adopted: false },
    { name: "other escapes", text: (c) => JSON.stringify(c).replace(/é/g, "\\u00e9"), adopted: false },
    { name: "members in another order", text: (c) => JSON.stringify(c.map(({ id, ...rest }) => ({ ...rest, id }))), adopted: false },
    { name: "last card's end moved", text: (c) => JSON.stringify(c).slice(0, -1) + " ]", adopted: false },
    { name: "one card more stored", text: (c) => JSON.stringify([...c, { id: "z" }]), adopted: false },
    { name: "one card fewer stored", text: (c) => JSON.stringify(c.slice(1)), adopted: false },
    { name: "not a list", text: () => '{"a":1}', adopted: false },
  ];
  for (const { name, text, adopted } of cases) {
    const cards = fresh();
    const stored = text(cards);
    const output = adoptAll(cards, stored);
    assert.equal(output !== null, adopted, name);
    cards[2].full += "é!";
    const value = projectValue(cards);
    assert.equal(value.text(), JSON.stringify(cards), name);
    if (!adopted) continue;
    const { base, at, remove, insert } = value.edit;
    assert.equal(base, output, name);
    assert.ok(remove < 200, `${name}: only the edited card travels`);
    assert.equal(stored.slice(0, at) + insert + stored.slice(at + remove), value.text(), name);
  }
});

test("cards read back from what the page wrote are adopted, and every later value is a splice on the one before", () => {
  for (let seed = 1; seed <= 30; seed++) {
    const r = rng(seed);
    const written = Array.from({ length: 6 }, (_, k) => makeCard(r, k));
    // Nested members are never kept as text: a third of the seeds has some.
    const nesting = seed % 3 === 0;
    const before = nesting ? edits : edits.filter((e) => !/obj|meta/.test(String(e)));
    for (let step = 0; step < 20; step++) before[Math.floor(r() * before.length)](written, r);
    if (nesting) written[0].obj = { a: [1] };
    const stored = JSON.stringify(written);
    const cards = JSON.parse(stored);
    let previous = { output: adoptAll(cards, stored), text: stored };
    assert.equal(previous.output !== null, !nesting, `seed ${seed}: adopted`);
    for (let step = 0; step < 60; step++) {
      edits[Math.floor(r() * edits.length)](cards, r);
      const value = projectValue(cards);
      const label = `seed ${seed}, step ${step}`;
      assert.equal(value.text(), JSON.stringify(cards), label);
      if (previous.output && cards.length) {
        const { base, at, remove, insert } = value.edit;
        assert.equal(base, previous.output, label);
        assert.equal(previous.text.slice(0, at) + insert + previous.text.slice(at + remove), value.text(), label);
      }
      previous = { output: value.edit?.token ?? null, text: value.text() };
    }
  }
});

test("a value asked for during the adoption finishes it first, and is a splice on the stored text", () => {
  const r = rng(11);
  const cards = Array.from({ length: 4 }, (_, k) => makeCard(r, k));
  const stored = JSON.stringify(cards);
  let told = null;
  const adoption = adoptStored(cards, stored, (output) => (told = output));
  assert.equal(adoption.step(), true);
  cards[0].t = "changé"; // already adopted: its stored text stays the base
  const value = projectValue(cards);
  assert.notEqual(told, null);
  assert.equal(value.edit.base, told);
  assert.equal(stored.slice(0, value.edit.at) + value.edit.insert + stored.slice(value.edit.at + value.edit.remove), value.text());
  assert.equal(adoption.step(), false);
  // A card changed before its turn: nothing is adopted, the value is still right.
  const others = Array.from({ length: 4 }, (_, k) => makeCard(r, k));
  const text = JSON.stringify(others);
  told = null;
  const late = adoptStored(others, text, (output) => (told = output));
  late.step();
  others[2].full = "autre";
  while (late.step());
  assert.equal(told, null);
  assert.equal(projectValue(others).text(), JSON.stringify(others));
});

test("texts of every kind are recognised in the stored text as JSON.stringify writes them, and only so", () => {
  const tricky = [
    "",
    'guillemets " et \\ barre',
    "lignes\n\r\t\b\f et \u0000\u0001\u001f\u007f",
    "é — ’ œ « » \u2028\u2029",
    "paire 😀 et moitiés seules \ud800 \udc00 \udbff\ud83d",
    "😀".repeat(3) + "\ud83d",
    "x".repeat(5000),
  ];
  for (const full of tricky) {
    const cards = [{ id: "a", full, hist: [{ ts: 1, full }, { ts: 2, full: full + "!" }] }];
    const stored = JSON.stringify(cards);
    assert.notEqual(adoptAll(cards, stored), null, JSON.stringify(full));
  }
  // The same texts written another way are not taken for them.
  for (const [full, stored] of [
    ["é", '[{"full":"\\u00e9"}]'],
    ["/", '[{"full":"\\/"}]'],
    ["\n", '[{"full":"\\u000a"}]'],
    ["\ud800", '[{"full":"\\uD800"}]'],
    ["ab", '[{"full":"a"}]'],
    ["a", '[{"full":"ab"}]'],
  ]) {
    assert.equal(adoptAll([{ full }], stored), null, stored);
  }
});

test("typing in a card with long versions compares the text before them only, whether the card was written or read back", () => {
  const card = () => ({
    id: "c",
    t: "Titre",
    full: "début",
    hist: Array.from({ length: 25 }, (_, v) => ({ ts: v, full: "v".repeat(20000) })),
    x: "après les versions",
  });
  const cases = [
    { name: "written by the page", start: (cards) => projectValue(cards) },
    { name: "read back from the store", start: (cards) => adoptAll(cards, JSON.stringify(cards)) },
  ];
  for (const { name, start } of cases) {
    const cards = [card(), card()];
    start(cards);
    let before = JSON.stringify(cards);
    for (const [edit, long] of [
      [() => (cards[1].full += "a"), false],
      [() => (cards[1].t = "Autre titre"), false],
      [() => (cards[1].x = "changé après"), true], // after the versions: the whole card is the stretch
      [() => (cards[1].full += "b"), false],
    ]) {
      edit();
      const { at, removed, insert } = projectValue(cards).edit;
      const after = JSON.stringify(cards);
      assert.equal(before.slice(0, at) + insert + before.slice(at + removed.length), after, name);
      assert.equal(removed.length > 500000, long, `${name}: ${edit}`);
      before = after;
    }
  }
});

test("a text typed part by part gives its JSON and its edit: the value is JSON.stringify, the write the typed stretch", () => {
  const noCount = () => ({ words: 0, valid: 0 });
  const text = makeTextParts(noCount, noCount);
  let list = Array.from({ length: 300 }, (_, k) => `<div class="el-action">ligne ${k} "dite" \\ é</div>`);
  const cards = [0, 1, 2].map((k) => ({ id: "c" + k, p: "I", t: "T", r: "", s: "[ÉCRIT]", x: "", full: "", hist: [{ ts: 1, full: "v" }] }));
  const typed = (read) => {
    knowJSON(read.full, read.json, read.jsonEdit);
    cards[1].full = read.full;
  };
  typed(text.reset(list, list.join("")));
  let previous = projectValue(cards);
  const steps = [
    ["a letter", () => (list[150] = list[150].replace("</div>", "a</div>"))],
    ["another letter", () => (list[150] = list[150].replace("</div>", "b</div>"))],
    ["a block put in", () => list.splice(151, 0, '<div class="el-dialog"><br></div>')],
    ["two blocks joined", () => list.splice(10, 2, '<div class="el-action">jointes "ici"</div>')],
    ["the title changed with the text", () => ((list[0] = "<div>x</div>"), (cards[1].t = "Autre"))],
    ["another card changed meanwhile", () => ((list[5] = "<div>y</div>"), (cards[2].x = "résumé"))],
  ];
  for (const [name, step] of steps) {
    step();
    typed(text.update(list));
    const value = projectValue(cards);
    assert.equal(value.text(), JSON.stringify(cards), name);
    const { at, remove, insert } = value.edit;
    const before = previous.text();
    assert.equal(before.slice(0, at) + insert + before.slice(at + remove), value.text(), name);
    if (!name.includes("changed")) assert.ok(remove + insert.length < 200, `${name}: only the typed stretch travels`);
    previous = value;
  }
  knowJSON(null, null);
});
