// The cached project serialisation must give exactly JSON.stringify(cards).
import assert from "node:assert/strict";
import { test } from "node:test";
import { projectJSON, projectValue } from "../../ui/model/project-json.js";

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
