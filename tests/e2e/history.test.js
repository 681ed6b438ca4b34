// The version history of a cartouche: recording, the version list, one
// version shown, two compared word by word, restoring and deleting, and the
// history closing when its cartouche goes.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";
import { cleanup, until } from "./harness.js";
import { By, Key, cardsIn, clickCard, projectStore, start, storedCards } from "./desk-helpers.js";
import { answerBox, chooseJson, flashIs, noBox, workspace } from "./workspace-helpers.js";

// Dates are written in the author's local time: Paris, an hour off UTC in March.
process.env.TZ = "Europe/Paris";
const ENV = { env: { TZ: "Europe/Paris" } };
const at = (day, h, min) => new Date(2025, 2, day, h, min).getTime();

const profiles = [];
after(() => profiles.forEach(cleanup));

const text = (app, css) => app.exec(`return [...document.querySelectorAll(${JSON.stringify(css)})].map((n) => n.textContent)`);
const historyOpen = (app) => app.exec("return tessaryn.ws.histCard !== null");
const countButton = (app) => app.exec("return document.getElementById('e_histBtn')?.textContent ?? null");
const button = (app, label) => app.driver.findElement(By.xpath(`//button[normalize-space(.)=${JSON.stringify(label)}]`));
const entry = (app, k) => app.driver.findElement(By.css(`#list .hl-entry[data-k="${k}"]`));
const tick = async (app, k) => (await (await entry(app, k)).findElement(By.css(".hl-tick"))).click();

async function typeAtEnd(app, keys) {
  await app.driver.findElement(By.id("e_full")).click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).sendKeys(keys).perform();
}

// The card's "V" shows while the pointer is over the card.
async function openFromCard(app, i) {
  const node = await app.driver.findElement(By.css(`#list .card[data-i="${i}"]`));
  await app.driver.actions().move({ x: 1, y: 1 }).move({ origin: node }).perform();
  const v = await node.findElement(By.css(".card-hist"));
  await until(() => v.isDisplayed(), "the card's V never showed");
  await v.click();
  await until(() => historyOpen(app), "the history did not open");
}

const listView = (app) =>
  app.exec(`const q = (s) => [...document.querySelectorAll(s)].map((n) => n.textContent);
    return {
      head: q('#list .hl-head')[0], hint: q('#list .hl-hint')[0] ?? null, empty: q('#list .empty > div'),
      rows: [...document.querySelectorAll('#list .hl-entry')].map((e) => [
        e.querySelector('.hl-row').textContent, e.querySelector('.hl-wc').textContent, e.querySelector('.hl-prev').textContent,
        e.classList.contains('shown'), e.querySelector('.hl-tick').classList.contains('on')]),
      close: q('#list .hl-close')[0], cards: document.querySelectorAll('#list .card').length,
    }`);

const editorView = (app) =>
  app.exec(`const q = (s) => [...document.querySelectorAll(s)].map((n) => n.textContent);
    return {
      head: q('#editor .hv-head')[0] ?? null, tools: q('#editor .hv-tools button'), body: document.querySelector('#editor .hv-body')?.innerText ?? null,
      empty: q('#editor .empty > div'), cols: q('#editor .hv-colhead'),
      removed: q('#editor .hv-col:first-child .d-rem'), added: q('#editor .hv-col:last-child .d-add'),
      left: document.querySelector('#editor .hv-col:first-child .hv-diff')?.textContent ?? null,
      right: document.querySelector('#editor .hv-col:last-child .hv-diff')?.textContent ?? null,
      form: Boolean(document.getElementById('e_full')),
    }`);

test("leaving a changed card records it, an unchanged one records nothing; a forced recording says so; all survives a restart", async () => {
  const cards = cardsIn(["I", "I", "I"]);
  Object.assign(cards[0], { full: "un deux", hist: [] });
  Object.assign(cards[2], { full: "trois", hist: [{ ts: 1, full: "trois" }] });
  const app = await start(profiles, projectStore(cards), ENV);
  // Versions are read from the disk when something reads them: here, all of them.
  const versions = async () =>
    app.exec("return tessaryn.ensureVersions(tessaryn.ws.beats).then(() => tessaryn.ws.beats.map((c) => (c.hist || []).map((v) => v.full)))");

  await clickCard(app, 0);
  assert.equal(await countButton(app), "📜 Voir l'historique (0)");
  await typeAtEnd(app, " fin");
  const edited = await app.exec("return tessaryn.ws.beats[0].full");
  assert.deepEqual(await versions(), [[], [], ["<div>trois</div>"]], "editing records nothing");
  await clickCard(app, 1);
  assert.deepEqual(await versions(), [[edited], [], ["<div>trois</div>"]], "leaving the edited card recorded it");
  // Back and forth over unchanged and empty cards: nothing more.
  for (const i of [0, 1, 2, 1, 0]) await clickCard(app, i);
  await clickCard(app, 0);
  assert.deepEqual(await versions(), [[edited], [], ["<div>trois</div>"]]);
  assert.equal(await countButton(app), "📜 Voir l'historique (1)");

  // By hand: twice without editing, then after an edit.
  await app.exec("document.getElementById('save').textContent = ''");
  await (await button(app, "🕘 Enregistrer une version")).click();
  await flashIs(app, "déjà la version courante");
  await typeAtEnd(app, " encore");
  await (await button(app, "🕘 Enregistrer une version")).click();
  await flashIs(app, "version enregistrée ✓");
  assert.equal(await countButton(app), "📜 Voir l'historique (2)", "the count follows without rebuilding the editor");
  await (await button(app, "🕘 Enregistrer une version")).click();
  await flashIs(app, "déjà la version courante");
  const recorded = await app.exec("return tessaryn.ws.beats[0].hist");
  assert.equal(recorded.length, 2);
  assert.equal(recorded[0].full, await app.exec("return tessaryn.ws.beats[0].full"));
  assert.ok(recorded[0].ts >= recorded[1].ts && recorded[1].ts > Date.now() - 600000, "times of recording, newest first");

  const before = await storedCards(app);
  assert.deepEqual(before[0].hist, recorded);
  await app.restart();
  assert.deepEqual((await storedCards(app))[0].hist, recorded);
  await clickCard(app, 0);
  assert.equal(await countButton(app), "📜 Voir l'historique (2)");
  await app.quit();
});

// Two versions of `words` words, the second with `places` words replaced, spread evenly.
function versionsApart(words, places) {
  const lexicon = "le la les un une il elle marchait long du quai mains dans poches ville pluie port lettre".split(" ");
  const base = Array.from({ length: words }, (_, k) => lexicon[(k * 7 + (k >> 3)) % lexicon.length]);
  const changed = [...base];
  const at = Array.from({ length: places }, (_, p) => Math.floor(((p + 0.5) * words) / places));
  for (const [p, k] of at.entries()) changed[k] = "mot" + p;
  const join = (ws) => ws.map((w, k) => (k % 12 === 11 ? w + "\n" : w + " ")).join("").trim();
  return { a: join(base), b: join(changed), removed: at.map((k) => base[k]), added: at.map((_, p) => "mot" + p) };
}

test("the list, one version, and two compared word by word; in French and English, dark and light", async (t) => {
  const long = "Il pleuvait sur le port depuis trois jours et les bateaux restaient à quai, serrés les uns contre les autres dans le noir.";
  const big = versionsApart(60000, 3000);
  const cards = cardsIn(["I", "I", "I"]);
  Object.assign(cards[2], { full: big.b, hist: [{ ts: at(2, 10, 0), full: big.b }, { ts: at(1, 10, 0), full: big.a }] });
  Object.assign(cards[0], {
    t: "L'orage & la mer",
    full: long,
    hist: [
      { ts: at(7, 18, 45), full: long },
      { ts: at(6, 12, 0), full: "<div>Le vent &amp; la <b>mer</b></div><div>fin</div>" },
      { ts: at(5, 8, 0), full: "un  trois" },
      { ts: at(4, 0, 30), full: "un trois" },
      { ts: at(3, 9, 5), full: "un deux" },
    ],
  });
  const app = await start(profiles, projectStore(cards), ENV);
  await openFromCard(app, 0);
  const list = await listView(app);
  assert.deepEqual(list, {
    head: "Historique · L'orage & la mer · 5 versions",
    hint: "⇄ coche deux versions pour les comparer côte à côte",
    empty: [],
    rows: [
      ["V.1 – lundi 3 mars 2025 – 09:05⇄", "2 mots", "un deux…", false, false],
      // 00:30 in Paris is still the evening before in UTC.
      ["V.2 – mardi 4 mars 2025 – 00:30⇄", "2 mots", "un trois…", false, false],
      ["V.3 – mercredi 5 mars 2025 – 08:00⇄", "2 mots", "un trois…", false, false],
      // Tags deleted for the count (mer and fin meet), replaced by spaces and references decoded for the preview.
      ["V.4 – jeudi 6 mars 2025 – 12:00⇄", "5 mots", "Le vent & la mer fin…", false, false],
      ["V.5 – vendredi 7 mars 2025 – 18:45⇄", "23 mots", long.slice(0, 90) + "…", true, false],
    ],
    close: "✕ Fermer l'historique",
    cards: 0,
  });
  assert.deepEqual(await app.exec("return tessaryn.ws.beats[0].hist.length"), 5, "opening recorded nothing: the text is the newest version");
  let ed = await editorView(app);
  assert.equal(ed.head, "Version V5 — vendredi 7 mars 2025 – 18:45 · aperçu lecture seule « L'orage & la mer »");
  assert.deepEqual(ed.tools, ["↩ Restaurer cette version", "🗑 Supprimer"]);
  assert.equal(ed.body, long);
  assert.equal(ed.form, false);
  await app.screenshot("history-fr-dark-version");

  // A click shows a version; its rich text is shown formatted.
  await (await entry(app, 3)).click();
  ed = await editorView(app);
  assert.match(ed.head, /^Version V4 — jeudi 6 mars 2025 – 12:00/);
  assert.equal(ed.body.trim(), "Le vent & la mer\nfin");
  assert.equal(await app.exec("return document.querySelector('#editor .hv-body b')?.textContent"), "mer");
  assert.deepEqual((await listView(app)).rows.map((r) => r[3]), [false, false, false, true, false]);

  // V5 then V2: V5 on the left, removed; V2 on the right, added.
  await tick(app, 4);
  let l = await listView(app);
  assert.equal(l.hint, "⇄ coche deux versions pour les comparer côte à côte (1/2)");
  assert.deepEqual(l.rows.map((r) => [r[0], r[3], r[4]]).slice(3), [["V.4 – jeudi 6 mars 2025 – 12:00⇄", false, false], ["V.5 – vendredi 7 mars 2025 – 18:45 (A)⇄", false, true]]);
  assert.match((await editorView(app)).head, /^Version V4/, "one ticked: the shown version stays");
  await tick(app, 1);
  l = await listView(app);
  assert.equal(l.hint, "⇄ coche deux versions pour les comparer côte à côte (2/2)");
  assert.deepEqual(await text(app, "#list .hl-entry .hl-ab"), [" (B)", " (A)"]);
  assert.deepEqual(l.rows.map((r) => /\(([AB])\)/.exec(r[0])?.[1] ?? ""), ["", "B", "", "", "A"]);
  ed = await editorView(app);
  assert.equal(ed.head, "Comparaison V5 ⇄ V2 « L'orage & la mer » — retiré / ajouté");
  assert.deepEqual(ed.tools, ["✕ Quitter la comparaison"]);
  assert.deepEqual(ed.cols, ["V5 — vendredi 7 mars 2025 – 18:45", "V2 — mardi 4 mars 2025 – 00:30"]);
  // A text stored plain by an older version is compared as lines: it ends with a line break.
  assert.equal(ed.left, long + "\n");
  assert.equal(ed.right, "un trois\n");
  // Only " trois" is common to both.
  assert.deepEqual(ed.removed, ["Il pleuvait sur le port depuis", " jours et les bateaux restaient à quai, serrés les uns contre les autres dans le noir."]);
  assert.deepEqual(ed.added, ["un"]);
  await app.screenshot("history-fr-dark-compare");

  // A third tick drops the first: V2 (A) against V1 (B), one word apart.
  await tick(app, 0);
  ed = await editorView(app);
  assert.match(ed.head, /^Comparaison V2 ⇄ V1 /);
  assert.deepEqual([ed.left, ed.removed, ed.right, ed.added], ["un trois\n", ["trois"], "un deux\n", ["deux"]]);
  // One space to two marks the white space on both sides.
  await tick(app, 0);
  await tick(app, 2);
  ed = await editorView(app);
  assert.match(ed.head, /^Comparaison V2 ⇄ V3 /);
  assert.deepEqual([ed.removed, ed.added], [[" "], ["  "]]);
  assert.deepEqual(await app.exec("return [...document.querySelectorAll('#editor .d-rem')].map((n) => getComputedStyle(n).textDecorationLine)"), ["line-through", "line-through"]);
  await (await button(app, "✕ Quitter la comparaison")).click();
  l = await listView(app);
  assert.equal(l.hint, "⇄ coche deux versions pour les comparer côte à côte");
  assert.deepEqual(l.rows.map((r) => [r[3], r[4]]), [[false, false], [false, false], [false, false], [true, false], [false, false]]);
  assert.match((await editorView(app)).head, /^Version V4/);

  // The same views in English: the dates stay French.
  await tick(app, 4);
  await tick(app, 1);
  await app.exec("tessaryn.setLang('en')");
  l = await listView(app);
  assert.equal(l.head, "History · L'orage & la mer · 5 versions");
  assert.equal(l.hint, "⇄ tick two versions to compare them side by side (2/2)");
  assert.deepEqual(l.rows[0].slice(0, 2), ["V.1 – lundi 3 mars 2025 – 09:05⇄", "2 words"]);
  assert.equal(l.close, "✕ Close the history");
  ed = await editorView(app);
  assert.equal(ed.head, "Comparison V5 ⇄ V2 « L'orage & la mer » — removed / added");
  assert.deepEqual(ed.tools, ["✕ Leave the comparison"]);
  await app.screenshot("history-en-dark-compare");
  await (await button(app, "✕ Leave the comparison")).click();
  ed = await editorView(app);
  assert.equal(ed.head, "Version V4 — jeudi 6 mars 2025 – 12:00 · read-only preview « L'orage & la mer »");
  assert.deepEqual(ed.tools, ["↩ Restore this version", "🗑 Delete"]);
  await app.screenshot("history-en-dark-version");
  await app.exec("tessaryn.setLang('fr')");

  // Closing brings the cards and the form back, the cartouche still selected.
  await (await button(app, "✕ Fermer l'historique")).click();
  assert.equal(await historyOpen(app), false);
  assert.equal((await listView(app)).cards, 3);
  assert.equal(await app.exec("return document.getElementById('e_t').value"), "L'orage & la mer");

  // A cartouche with no text and no version.
  await openFromCard(app, 1);
  assert.deepEqual(await listView(app), {
    head: "Historique · T1 · 0 version",
    hint: null,
    empty: ["Aucune version enregistrée.", "Utilise « Enregistrer une version » dans l'éditeur."],
    rows: [],
    close: "✕ Fermer l'historique",
    cards: 0,
  });
  ed = await editorView(app);
  assert.deepEqual([ed.head, ed.empty], [null, ["Pas de version à afficher.", "Enregistre une version depuis l'éditeur."]]);
  assert.equal(await app.exec("return tessaryn.ws.beats[1].hist.length"), 0);

  // Two versions of 60,000 words: a long comparison is finished in slices, the window answering meanwhile.
  await app.exec("tessaryn.closeHistory(); return tessaryn.openHistory(2).then(() => { tessaryn.toggleCompare(0) })");
  const started = Date.now();
  await tick(app, 1);
  const waiting = await app.exec("return document.querySelector('#editor .hv-wait')?.textContent ?? null");
  assert.ok([null, "comparaison en cours…"].includes(waiting));
  await until(() => app.exec("return document.querySelector('#editor .hv-wait') === null"), "the comparison never ended", 120000);
  t.diagnostic(`comparison view of two 60,000-word versions, 3,000 places apart: ${Date.now() - started} ms`);
  ed = await editorView(app);
  assert.deepEqual([ed.left, ed.right], [big.a + "\n", big.b + "\n"]);
  assert.deepEqual([ed.removed, ed.added], [big.removed, big.added]);

  // The comparison itself, in this engine.
  const cases = [
    ["un deux", "un trois", ["deux"], ["trois"]],
    ["un deux", "un  deux", [" "], ["  "]],
    ["a b", "b a", ["a "], [" a"]],
    ["", "mot", [], ["mot"]],
    ["l'été\u00a0dernier", "l'été dernier", ["\u00a0"], [" "]],
  ];
  for (const [a, b, removed, added] of cases) {
    const r = await app.exec("return tessaryn.diffWords(arguments[0], arguments[1])", a, b);
    const marked = (side, mark) => side.filter((x) => x.mark === mark).map((x) => x.t);
    assert.deepEqual([marked(r.left, "rem"), marked(r.right, "add")], [removed, added], `${a} ⇄ ${b}`);
    assert.deepEqual([r.left.map((x) => x.t).join(""), r.right.map((x) => x.t).join("")], [a, b]);
  }
  for (const places of [1, 100]) {
    const v = versionsApart(60000, places);
    const r = await app.exec(
      `const t = performance.now(); const r = tessaryn.diffWords(arguments[0], arguments[1]); const ms = performance.now() - t;
       const marked = (side, mark) => side.filter((x) => x.mark === mark).map((x) => x.t);
       return { ms, removed: marked(r.left, 'rem'), added: marked(r.right, 'add') };`,
      v.a,
      v.b,
    );
    assert.deepEqual([r.removed, r.added], [v.removed, v.added]);
    t.diagnostic(`diffWords of two 60,000-word versions ${places} place(s) apart, in the page: ${r.ms.toFixed(0)} ms`);
  }
  await app.quit();
});

// `words` words in lines of 12 drawn from `lexicon`, pseudo-randomly from `seed`.
function prose(words, lexicon, seed) {
  return Array.from({ length: words }, (_, k) => lexicon[(k * 7919 + seed * 104729 + ((k * k) >> 3)) % lexicon.length] + (k % 12 === 11 ? "\n" : " "))
    .join("")
    .trim();
}

test("versions far apart are compared the simpler way and the view says so; close ones are not; leaving mid-drawing stops it", async () => {
  const lexicon = (prefix) => Array.from({ length: 400 }, (_, k) => prefix + k.toString(36));
  const old = prose(4000, lexicon("m"), 1);
  const rewritten = prose(4000, lexicon("r"), 2);
  const huge = [prose(60000, lexicon("m"), 3), prose(60000, lexicon("r"), 4)];
  const close = old.replace(/^\S+/, "changé");
  const cards = cardsIn(["I", "I"]);
  Object.assign(cards[0], { full: old, hist: [{ ts: at(3, 9, 0), full: close }, { ts: at(2, 9, 0), full: rewritten }, { ts: at(1, 9, 0), full: old }] });
  Object.assign(cards[1], { full: huge[1], hist: [{ ts: at(2, 9, 0), full: huge[1] }, { ts: at(1, 9, 0), full: huge[0] }] });
  const app = await start(profiles, projectStore(cards), ENV);
  const notice = () => app.exec("return document.querySelector('#editor .hv-simplified')?.textContent ?? null");
  // Seeded plain, the texts are stored as the editor's lines: shown, the last one ends its line.
  const shown = (text) => text + "\n";
  const drawn = () => until(() => app.exec("return document.querySelector('#editor .hv-wait') === null"), "the comparison never ended", 60000);
  await app.exec("return tessaryn.openHistory(0)");

  // V1 against V2, rewritten: the simpler way, both texts whole.
  await tick(app, 0);
  await tick(app, 1);
  await drawn();
  assert.equal(await notice(), "⚠ comparaison simplifiée : versions trop différentes, alignées par paragraphes");
  let ed = await editorView(app);
  assert.deepEqual([ed.left, ed.right], [shown(old), shown(rewritten)]);
  await app.exec("tessaryn.setLang('en')");
  await drawn();
  assert.equal(await notice(), "⚠ simplified comparison: the versions differ too much, aligned paragraph by paragraph");
  await app.exec("tessaryn.setLang('fr')");
  await drawn();

  // V1 against V3, one word apart: exact, and nothing said.
  await tick(app, 1);
  await tick(app, 2);
  await drawn();
  ed = await editorView(app);
  assert.equal(await notice(), null);
  assert.deepEqual([ed.removed, ed.added, ed.left, ed.right], [[old.split(" ")[0]], ["changé"], shown(old), shown(close)]);
  await app.exec("tessaryn.closeHistory()");

  // Two 60,000-word versions far apart: left while being drawn, then another comparison shown whole and alone.
  await app.exec("return tessaryn.openHistory(1).then(() => { tessaryn.toggleCompare(0); tessaryn.toggleCompare(1) })");
  await until(() => app.exec("return document.querySelector('#editor .hv-wait') !== null && document.querySelector('#editor .hv-block') !== null"), "never seen mid-drawing", 60000);
  await (await button(app, "✕ Quitter la comparaison")).click();
  assert.match((await editorView(app)).head, /^Version V2/);
  await app.exec("tessaryn.closeHistory(); return tessaryn.openHistory(0).then(() => { tessaryn.toggleCompare(0); tessaryn.toggleCompare(2) })");
  await drawn();
  // Long enough for the abandoned drawing to have gone on, had it not stopped.
  await app.exec("return new Promise((r) => { let n = 0; const f = () => (++n < 60 ? requestAnimationFrame(f) : r()); requestAnimationFrame(f); })");
  ed = await editorView(app);
  assert.deepEqual([ed.left, ed.right], [shown(old), shown(close)]);
  assert.equal(await app.exec("return document.querySelectorAll('#editor .hv-diff').length"), 2);
  await app.quit();
});

test("the history in a light palette, in English; the author's words stay as written", async () => {
  const cards = cardsIn(["I"]);
  // A title and a text that read like the interface's own words.
  Object.assign(cards[0], {
    t: "Progression",
    full: "Progression",
    hist: [
      { ts: at(11, 9, 0), full: "Progression" },
      { ts: at(10, 21, 0), full: "<div>La lumière tournait au-dessus des vagues.</div><div>Personne ne veillait.</div>" },
      { ts: at(9, 7, 15), full: "<div>La lumière tournait sur les vagues noires.</div><div>Un homme veillait.</div>" },
      { ts: at(8, 16, 40), full: "" },
    ],
  });
  const app = await start(profiles, { ...projectStore(cards), "qelm:palette": "papier", "qelm:lang": "en" }, ENV);
  await app.exec("return tessaryn.openHistory(0)");
  let l = await listView(app);
  assert.equal(l.head, "History · Progression · 4 versions");
  assert.deepEqual(l.rows.map((r) => r[1]), ["0 words", "9 words", "8 words", "1 word"]);
  let ed = await editorView(app);
  assert.equal(ed.head, "Version V4 — mardi 11 mars 2025 – 09:00 · read-only preview « Progression »");
  assert.equal(ed.body, "Progression");
  await (await button(app, "↩ Restore this version")).click();
  assert.equal(await answerBox(app, false), "Restore version V4? (the current text is saved in the history first)");
  await (await button(app, "🗑 Delete")).click();
  assert.equal(await answerBox(app, false), "Delete version V4?");
  await (await entry(app, 0)).click();
  assert.equal((await editorView(app)).body, "(empty)");
  await (await entry(app, 2)).click();
  await app.screenshot("history-en-light-version");
  await tick(app, 2);
  await tick(app, 1);
  ed = await editorView(app);
  assert.deepEqual(ed.removed, ["au-dessus", "des", "vagues.", "Personne", "ne"]);
  assert.deepEqual(ed.added, ["sur", "les", "vagues noires.", "Un", "homme"]);
  assert.equal(ed.head, "Comparison V3 ⇄ V2 « Progression » — removed / added");
  await app.screenshot("history-en-light-compare");
  // Back to French: the list is drawn again in it.
  await app.exec("tessaryn.setLang('fr')");
  l = await listView(app);
  assert.equal(l.head, "Historique · Progression · 4 versions");
  assert.deepEqual(l.rows.map((r) => r[1]), ["0 mot", "9 mots", "8 mots", "1 mot"]);
  assert.equal((await editorView(app)).head, "Comparaison V3 ⇄ V2 « Progression » — retiré / ajouté");
  await app.screenshot("history-fr-light-compare");
  await app.quit();
});

test("restoring V1 of a full history and deleting versions, each after its question; the count follows", async () => {
  const cards = cardsIn(["I", "I"]);
  // No text now: opening the history records nothing, restoring does.
  Object.assign(cards[0], { full: "", hist: Array.from({ length: 25 }, (_, k) => ({ ts: at(1, 8, 0) + (25 - k) * 60000, full: "<div>v" + (25 - k) + "</div>" })) });
  const app = await start(profiles, projectStore(cards), ENV);
  await clickCard(app, 0);
  assert.equal(await countButton(app), "📜 Voir l'historique (25)");
  await (await app.driver.findElement(By.id("e_histBtn"))).click();
  await until(() => historyOpen(app), "the history did not open");
  assert.equal((await listView(app)).head, "Historique · T0 · 25 versions");
  await (await entry(app, 0)).click();

  // Refused: nothing changes.
  await (await button(app, "↩ Restaurer cette version")).click();
  assert.equal(await answerBox(app, false), "Restaurer la version V1 ? (le texte courant est d'abord enregistré dans l'historique)");
  assert.equal(await historyOpen(app), true);
  assert.deepEqual(await app.exec("return [tessaryn.ws.beats[0].full, tessaryn.ws.beats[0].hist.length]"), ["", 25]);

  await app.exec("document.getElementById('save').textContent = ''");
  await (await button(app, "↩ Restaurer cette version")).click();
  await answerBox(app, true);
  await flashIs(app, "version restaurée");
  const restored = await app.exec("return tessaryn.ws.beats[0]");
  assert.equal(restored.full, "<div>v1</div>", "V1's text is the text now");
  assert.equal(restored.hist.length, 25);
  assert.equal(restored.hist[0].full, "", "the text before, recorded first");
  assert.equal(restored.hist.at(-1).full, "<div>v2</div>", "which pushed V1 out");
  assert.equal(await historyOpen(app), false);
  assert.equal(await app.exec("return tessaryn.ws.sel"), 0);
  assert.equal(await app.exec("return document.getElementById('e_full').innerText.trim()"), "v1");
  assert.equal(await countButton(app), "📜 Voir l'historique (25)");
  assert.deepEqual((await storedCards(app))[0], restored);

  // Opening records the restored text (the 26th version drops the oldest).
  await (await app.driver.findElement(By.id("e_histBtn"))).click();
  await until(() => historyOpen(app), "the history did not open");
  let l = await listView(app);
  assert.deepEqual([l.rows[0][2], l.rows[24][2], l.rows[24][3]], ["v3…", "v1…", true]);
  await (await entry(app, 2)).click();
  await (await button(app, "🗑 Supprimer")).click();
  assert.equal(await answerBox(app, false), "Supprimer la version V3 ?");
  assert.equal((await listView(app)).rows.length, 25);
  await (await button(app, "🗑 Supprimer")).click();
  await answerBox(app, true);
  await until(async () => (await listView(app)).rows.length === 24, "the version was not deleted");
  l = await listView(app);
  assert.equal(l.head, "Historique · T0 · 24 versions");
  assert.deepEqual(l.rows.slice(1, 4).map((r) => r[2]), ["v4…", "v6…", "v7…"]);
  assert.equal((await storedCards(app))[0].hist.some((v) => v.full === "<div>v5</div>"), false);
  // The newest shown and deleted: the view falls back to the new newest.
  await (await entry(app, 23)).click();
  await (await button(app, "🗑 Supprimer")).click();
  await answerBox(app, true);
  await until(async () => (await listView(app)).rows.length === 23, "the version was not deleted");
  assert.deepEqual((await listView(app)).rows[22].slice(2, 4), ["…", true]);
  assert.equal(await noBox(app), true, "no message box follows");
  await (await button(app, "✕ Fermer l'historique")).click();
  assert.equal(await countButton(app), "📜 Voir l'historique (23)");
  await app.quit();
});

test("the history closes when its cartouche goes: a project switch, an import, its deletion", async () => {
  const card = (id, t, full = "") => ({ id, p: "I", t, r: "", s: "[ESQUISSÉ]", x: "", full, hist: [{ ts: at(2, 10, 0), full: full || "ancien" }] });
  const roman = { name: "Roman", file: "roman.js", type: "livre", cards: [card("a", "A"), card("b", "B", "bé"), card("c", "C")] };
  const script = '<div class="el-scene">INT. CUISINE – NUIT</div><div class="el-action">Marie entre.</div>';
  const film = { name: "Film", file: "film.js", type: "scenario", cards: [card("x", "X", script), card("y", "Y", script)] };
  const app = await start(profiles, workspace([roman, film]), ENV);
  const closedOn = async (cards) => {
    assert.equal(await historyOpen(app), false);
    assert.deepEqual(await app.exec("return [...document.querySelectorAll('#list .card-title')].map((n) => n.textContent)"), cards);
    assert.equal(await app.exec("return document.querySelector('#editor .hv') === null"), true);
  };

  // Another project, whose card 1 stands where the open one stood.
  await app.exec("return tessaryn.openHistory(1)");
  assert.match((await listView(app)).head, /· B ·/);
  await app.exec(`const s = document.getElementById('projSel'); s.value = 'film.js'; s.dispatchEvent(new Event('change'))`);
  await until(async () => (await app.exec("return tessaryn.ws.PROJ_FILE")) === "film.js", "no switch");
  await closedOn(["X", "Y"]);

  // A script version shows its formatted body, in the monospaced face for a screenplay.
  await app.exec("return tessaryn.openHistory(1)");
  assert.deepEqual(
    await app.exec("const b = document.querySelector('#editor .hv-body'); return [b.className, b.innerText.trim(), getComputedStyle(b).fontFamily]"),
    ["hv-body fmtbody is-sp", "INT. CUISINE – NUIT\nMarie entre.", '"Courier New", monospace'],
  );

  // The file of the open project comes back in place.
  const path = join(app.profile.root, "Film.json");
  writeFileSync(path, JSON.stringify({ title: "Film", type: "scenario", cards: [card("x", "X", script), card("y", "Y bis", script)] }));
  await chooseJson(app, path);
  await flashIs(app, "projet importé ✓");
  await closedOn(["X", "Y bis"]);

  // Its own cartouche deleted while its history is open.
  await app.exec("return tessaryn.openHistory(0)");
  await app.exec("setTimeout(() => tessaryn.deleteCard(0), 0)");
  assert.match(await answerBox(app, true), /^Supprimer définitivement « X »/);
  await answerBox(app, false);
  await flashIs(app, "cartouche supprimée");
  await closedOn(["Y bis"]);
  await app.quit();
});
