// Values reach the store exactly as the page holds them: U+0000, lone
// surrogates, long values edited as splices, projects that arrive after start.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { cleanup, launch, makeProfile, readStore, seedStore, until } from "./harness.js";

const profiles = [];
after(() => profiles.forEach(cleanup));
async function start(options) {
  const app = await launch(options);
  profiles.push(app.profile);
  return app;
}

const novel = (n, words) =>
  Array.from({ length: n }, (_, i) => ({ id: "c_" + i, t: "Chapitre " + i, full: "<div>" + "mot été ".repeat(words) + "</div>" }));

test("text with U+0000 and lone surrogates is stored as the page keeps it", async () => {
  const app = await start();
  // In a project, JSON carries a lone surrogate as an escape: kept exactly.
  const kept = await app.exec(`
    tessaryn.ws.beats[0].t = 'a\\u0000b\\ud800c';
    return tessaryn.save().then((ok) => [ok, tessarynStore.getItem('qelm:card:nouveau-projet.js:c_starter')]);`);
  assert.equal(kept[0], true);
  // A raw value cannot hold one: it becomes U+FFFD here and in the page's copy alike.
  const raw = await app.exec(`const s = tessarynStore;
    return Promise.all([s.setItem('qelm:cur\\u0000x', 'ailleurs\\udc00'), s.setItem('qelm:pseudo', '\\ud83d')])
      .then((oks) => [oks, s.getItem('qelm:cur\\u0000x'), s.getItem('qelm:pseudo'), s.getItem('qelm:cur')]);`);
  assert.deepEqual(raw, [[true, true], "ailleurs\ufffd", "\ufffd", "nouveau-projet.js"]);
  await app.quit();
  const stored = readStore(app.profile);
  assert.equal(stored["qelm:card:nouveau-projet.js:c_starter"], kept[1], "the page's copy is the stored one");
  assert.equal(JSON.parse(stored["qelm:ovr:nouveau-projet.js"])[0].t, "a\u0000b\ud800c");
  assert.equal(stored["qelm:cur\u0000x"], "ailleurs\ufffd");
  assert.equal(stored["qelm:pseudo"], "\ufffd");
  assert.equal(stored["qelm:cur"], "nouveau-projet.js", "a key cut at U+0000 would have overwritten it");
});

test("edits of a long value travel as splices and the store ends exactly as the page", async () => {
  const base = JSON.stringify(novel(30, 3000));
  const app = await start({ store: { "qelm:notes2:long.js": base } });
  const expected = await app.exec(`
    const key = 'qelm:notes2:long.js', s = tessarynStore;
    let v = s.getItem(key);
    const edits = [
      (v) => v.slice(0, 10) + '😀' + v.slice(10),
      (v) => v.slice(0, 11) + v.slice(12),              // half of the pair just written: mended
      (v) => v + ' fin',
      (v) => v.slice(0, 50000) + v.slice(150000),
      (v) => 'début ' + v,
      (v) => v.slice(0, 70000) + '\\ud800' + v.slice(70000),
      (v) => v.slice(0, 200) + 'x'.repeat(300000) + v.slice(200),
    ];
    for (const edit of edits) { v = edit(v); s.setItem(key, v); }
    return s.flush().then(() => s.getItem(key));`);
  assert.equal(expected.includes("\ud800"), false);
  await app.quit();
  assert.equal(readStore(app.profile)["qelm:notes2:long.js"], expected);
});

test("a project opened from the store, or from the layout an older version left, is stored exactly as the page holds it", async () => {
  const key = "qelm:ovr:nouveau-projet.js";
  const cards = novel(12, 2000).map((c, i) => ({
    id: c.id, p: "I", t: c.t, r: "", s: "[ÉCRIT]", x: "", full: c.full,
    hist: [{ ts: 1000 + i, full: "<div>ancien « été » ’ 😀 \"cité\"</div>" }],
  }));
  for (const [form, text] of [["as the page writes it", JSON.stringify(cards)], ["spaced out", JSON.stringify(cards, null, 1)]]) {
    for (const asOlder of [false, true]) {
      const label = `${form}, ${asOlder ? "older layout" : "as cards"}`;
      const app = await start({ store: { [key]: text }, asOlder });
      const expected = await app.exec(`const b = tessaryn.ws.beats;
        b[5].full += '<div>ajout ✓</div>';
        return tessaryn.ensureVersions(b.slice(0, 1)).then(() => {
          b[0].hist.unshift({ ts: 5, full: 'v' });
          return tessaryn.save();
        }).then(() => { b[11].t = 'fin'; return tessaryn.save(); })
          .then((ok) => tessaryn.ensureVersions(b).then(() => [ok, JSON.stringify(b)]));`);
      assert.equal(expected[0], true, label);
      await app.quit();
      const stored = readStore(app.profile);
      assert.equal(stored[key], expected[1], label);
      assert.equal(Object.keys(stored).filter((k) => k.startsWith("qelm:order:")).length, 1, label + ": converted");
    }
  }
});

test("other projects stay on disk until asked for, then arrive whole", async () => {
  const other = novel(20, 2000);
  const idx = [
    { name: "Un", file: "un.js" },
    { name: "Autre", file: "autre.js" },
  ];
  const app = await start({
    store: {
      "qelm:idx": JSON.stringify(idx),
      "qelm:cur": "un.js",
      "qelm:ovr:un.js": JSON.stringify(novel(2, 10)),
      "qelm:ovr:autre.js": JSON.stringify(other),
      "qelm:uncounted": "[]", // counted already: nothing reads it after start
    },
  });
  const card = "qelm:card:autre.js:c_19";
  assert.deepEqual(await app.exec(`return [tessarynStore.keys().includes('${card}'), tessarynStore.getItem('${card}')]`), [true, null]);
  const read = await app.exec(`return tessarynStore.whenLoaded('${card}').then(() => JSON.parse(tessarynStore.getItem('${card}')))`);
  assert.equal(read.full, other[19].full);
  assert.equal(await app.exec("return tessarynStore.whenLoaded('qelm:order:absent.js')"), true);
  await app.quit();
});

test("a card whose stored versions are not JSON: the project opens, its history says so, and the rest is kept", async () => {
  const key = "qelm:ovr:nouveau-projet.js";
  const good = { id: "b", p: "I", t: "Lisible", r: "", s: "[ÉCRIT]", x: "", full: "<div>deux</div>", hist: [{ ts: 1, full: "<div>ancienne</div>" }] };
  const damaged = { id: "a", p: "I", t: "Abîmée", r: "", s: "[ÉCRIT]", x: "", full: "<div>un</div>", hist: [] };
  const profile = makeProfile();
  seedStore(profile, { [key]: JSON.stringify([damaged, good]), "qelm:vers:nouveau-projet.js:a": '[{"ts":1,"full":"\\x"}]' });
  const app = await start({ profile });
  assert.deepEqual(await app.exec("return tessaryn.ws.beats.map((c) => [c.t, c.full])"), [["Abîmée", "<div>un</div>"], ["Lisible", "<div>deux</div>"]]);
  // Its history is read as it opens: the author is told, and it holds only the text recorded on opening it.
  await app.exec(`window.__said = [];
    new MutationObserver(() => __said.push(document.getElementById('save').textContent))
      .observe(document.getElementById('save'), { childList: true, characterData: true, subtree: true });`);
  await app.exec("return tessaryn.openHistory(0)");
  await until(async () => (await app.exec("return __said")).includes("⚠ les versions d'une cartouche étaient illisibles"), "nothing said");
  await until(async () => (await app.exec("return document.querySelectorAll('#list .hl-entry').length")) === 1, "the list is not the one recorded text");
  const saved = await app.exec("tessaryn.ws.beats[1].full += '<div>trois</div>'; return tessaryn.save()");
  assert.equal(saved, true);
  await app.quit();
  const stored = JSON.parse(readStore(app.profile)[key]);
  assert.deepEqual(stored[1], { ...good, full: "<div>deux</div><div>trois</div>" });
  assert.deepEqual(stored[0].hist.map((v) => v.full), ["<div>un</div>"]);
});
