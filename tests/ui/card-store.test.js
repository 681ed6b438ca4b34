// The project as stored: whatever the author does to the cards, the store
// (a host that applies the page's writes as SQLite would) holds the
// project the page shows, as a project file would hold it.
import assert from "node:assert/strict";
import { test } from "node:test";
import { VERSION_COUNT_MEMBER, WORDS_MEMBER, cardKey, orderKey, versionsKey } from "../../ui/platform/keys.js";

const disk = new Map();
let writes = 0;
let bytes = 0;
function apply(op) {
  writes++;
  if (op.erase) return disk.delete(op.key);
  if ("value" in op) {
    bytes += op.value.length;
    return disk.set(op.key, op.value);
  }
  const before = disk.get(op.key);
  bytes += op.insert.length;
  const after = before.slice(0, op.at) + op.insert + before.slice(op.at + op.remove);
  assert.equal(after.length, op.length, "a splice fits the stored value");
  disk.set(op.key, after);
}
globalThis.webkit = {
  messageHandlers: {
    tessaryn: {
      postMessage: async (text) => {
        const m = JSON.parse(text);
        if (m.op === "store.batch") m.ops.forEach(apply);
        else if (m.op === "store.set") apply({ key: m.key, value: m.value });
        else if (m.op === "store.remove") apply({ key: m.key, erase: true });
        else if (m.op === "store.splice") apply(m);
        else if (m.op === "store.read")
          return JSON.stringify(disk.has(m.key) ? { ok: true, text: disk.get(m.key), next: 1, done: true, rev: 1 } : { ok: true, missing: true });
        return JSON.stringify({ ok: true });
      },
    },
  },
};
const { readProject, saveProject, ensureVersions } = await import("../../ui/model/card-store.js");
const kv = await import("../../ui/platform/kv.js");

// The project as the store holds it, assembled as export does.
function storedProject(file) {
  const order = JSON.parse(disk.get(orderKey(file)) ?? "null");
  if (!order) return null;
  return order.map((id) => {
    const card = JSON.parse(disk.get(cardKey(file, String(id))));
    delete card[WORDS_MEMBER];
    delete card[VERSION_COUNT_MEMBER];
    const versions = disk.get(versionsKey(file, String(id)));
    if (versions !== undefined) card.hist = JSON.parse(versions);
    return card;
  });
}

// A small deterministic generator, so that a failure comes back the same.
function random(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32);
}
const plain = (o) => ({ ...o });
let made = 0;
const newCard = (rnd) => ({ id: "k" + made++, p: "I", t: "T" + made, r: "", s: "[ESQUISSÉ]", x: "", full: "mot ".repeat(Math.floor(rnd() * 5)), hist: [] });

test("any run of edits, moves, inserts, deletions and versions leaves the stored project equal to the page's", async () => {
  for (let seed = 1; seed <= 40; seed++) {
    const rnd = random(seed);
    const file = "p" + seed + ".js";
    let cards = [newCard(rnd), newCard(rnd)];
    assert.ok(await saveProject(file, cards));
    for (let step = 0; step < 40; step++) {
      const k = Math.floor(rnd() * cards.length);
      const card = cards[k];
      const action = Math.floor(rnd() * 7);
      let edited = null;
      if (action === 0 && card) {
        card.full += rnd() < 0.1 ? "long ".repeat(14000) : " mot" + step; // a long text travels as splices
        edited = card;
      } else if (action === 1 && card) {
        card.t = "titre " + step;
        edited = [card];
      } else if (action === 2 && cards.length > 1) {
        const j = Math.floor(rnd() * cards.length);
        cards.splice(j, 0, cards.splice(k, 1)[0]);
        edited = [];
      } else if (action === 3) {
        const fresh = newCard(rnd);
        if (rnd() < 0.3) fresh.id = cards[0]?.id ?? fresh.id; // an id already taken
        cards.splice(k, 0, fresh);
      } else if (action === 4 && cards.length) {
        cards.splice(k, 1);
      } else if (action === 5 && card) {
        assert.ok(await ensureVersions([card]));
        card.hist.unshift({ ts: step, full: "<div>" + card.full + "</div>" });
        edited = card;
      } else if (action === 6) {
        // Read again from the store, as a start or a project switch does.
        cards = readProject(file, plain);
        continue;
      }
      assert.ok(await saveProject(file, cards, edited));
      await kv.flush();
      assert.ok(await ensureVersions(cards));
      assert.equal(JSON.stringify(storedProject(file)), JSON.stringify(cards), `seed ${seed}, step ${step}`);
      assert.equal(new Set(cards.map((c) => c.id)).size, cards.length, "ids stay distinct");
    }
    const keys = [...disk.keys()].filter((key) => key.includes(file));
    const live = new Set(cards.flatMap((c) => [cardKey(file, String(c.id)), versionsKey(file, String(c.id))]));
    live.add(orderKey(file));
    assert.deepEqual(keys.filter((key) => !live.has(key)), [], "a deleted card leaves no key behind");
  }
});

test("a keystroke writes its card only; a move only the order; a new card the order and the card at once", async () => {
  const file = "w.js";
  const cards = [0, 1, 2].map(() => newCard(random(9)));
  cards[1].hist = [{ ts: 1, full: "<div>" + "v".repeat(50000) + "</div>" }];
  await saveProject(file, cards);
  await kv.flush();
  const count = async (fn) => {
    const before = writes;
    await fn();
    await kv.flush();
    return writes - before;
  };
  assert.equal(await count(() => ((cards[1].full += "x"), saveProject(file, cards, cards[1]))), 1, "keystroke");
  assert.equal(await count(() => ([cards[0], cards[2]] = [cards[2], cards[0]]) && saveProject(file, cards, [])), 1, "move");
  assert.equal(await count(() => cards.push(newCard(random(3))) && saveProject(file, cards, [cards[3]])), 3, "new card: order, card, versions");
  assert.equal(await count(() => cards.splice(0, 1) && saveProject(file, cards)), 3, "deletion: order, card, versions");
  assert.equal(await count(() => saveProject(file, cards)), 0, "nothing changed, nothing written");
});
