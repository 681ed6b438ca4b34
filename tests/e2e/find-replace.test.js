// Finding and replacing as the author does it: the bar over the open
// cartouche, the project's search tab, a rename across the novel with its
// preview, and the one step that takes it back.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { cleanup, launch, readStore, until } from "./harness.js";

const file = "roman.js";
const HL = 'style="background-color: rgba(157, 194, 58, 0.5);"';
const OLD_TS = Date.UTC(2025, 0, 5);
const cards = [
  { id: "c0", p: "I", t: "Jean arrive", s: "[ÉCRIT]", x: "Jean et Marie", full: "<div>Jean part. <b>Jean</b> revient.</div><div>JEAN crie : « <i>Je</i>an ! »</div>" },
  { id: "c1", p: "I", t: "Le quai", s: "[ESQUISSÉ]", x: "", full: `<div>le <span ${HL}>jean</span> bleu, l'homme &amp; Jean.</div>` },
  { id: "c2", p: "II", t: "Noms", s: "[ESQUISSÉ]", x: "", full: "<div>Jeanne et Jean-Pierre</div>" },
  { id: "c3", p: "II", t: "Rien", s: "[ESQUISSÉ]", x: "", full: "<div>Rien ici.</div>", hist: [{ ts: OLD_TS, full: "<div>Jean était là.</div>" }] },
  { id: "c4", p: "II", t: "Élise", s: "[ESQUISSÉ]", x: "", full: "<div>Élise a été là, Elise aussi.</div>" },
  { id: "c5", p: "III", t: "Plage", s: "[ESQUISSÉ]", x: "", full: "<div>" + "a".repeat(40) + "b</div>" },
];
const notes = [{ t: "Jean", s: "[ESQUISSÉ]", x: "Jean est le héros" }];

// An app on one project holding these cards (and notes).
const launchWith = (list, { name = "Roman", type = "livre", at = file, withNotes = [] } = {}) =>
  launch({
    width: 1500,
    height: 950,
    store: {
      "qelm:idx": JSON.stringify([{ name, file: at, type }]),
      "qelm:cur": at,
      [`qelm:ovr:${at}`]: JSON.stringify(list),
      [`qelm:notes2:${at}`]: JSON.stringify(withNotes),
    },
  });

let app;
before(async () => {
  app = await launchWith(cards, { withNotes: notes });
});
after(async () => {
  const profile = app?.profile;
  await app?.quit();
  if (profile) cleanup(profile);
});

const $ = (css) => app.driver.findElement(By.css(css));
const summary = () => app.exec("return document.getElementById('fdSum').textContent");
const stored = () => JSON.parse(readStore(app.profile)[`qelm:ovr:${file}`]);

async function openSearch() {
  await app.driver.actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys("f").keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
  await until(() => app.exec("return document.activeElement.id === 'fdQ'"), "Ctrl+Maj+F puts the focus in the project's search");
}

async function search(q, ticks = {}) {
  await app.exec(
    `for (const [id, on] of Object.entries(arguments[0])) document.getElementById(id).checked = on;`,
    { fdCase: false, fdWord: false, fdAccents: false, fdRegex: false, fdNotes: false, fdVersions: false, ...ticks },
  );
  const before = await app.exec("return document.getElementById('tp_find').dataset.searched || ''");
  const field = await $("#fdQ");
  await field.clear();
  await field.sendKeys(q);
  await until(
    () => app.exec("const d = document.getElementById('tp_find').dataset; return d.searched !== arguments[0] && d.query === arguments[1]", before, q),
    `results for ${q}`,
  );
}

test("the project's search counts every match, with notes, versions and accents when asked", async () => {
  await openSearch();
  await search("Jean");
  // Titles, summaries and texts: c0 (1 + 1 + 4), c1 (2), c2 (Jeanne, Jean-Pierre).
  assert.equal(await summary(), "10 résultats dans 3 cartouches");
  await search("Jean", { fdWord: true });
  assert.equal(await summary(), "9 résultats dans 3 cartouches");
  await search("Jean", { fdWord: true, fdVersions: true, fdNotes: true });
  assert.match(await summary(), /^12 résultats dans 4 cartouches/);
  const rows = await app.exec("return [...document.querySelectorAll('#fdList .fd-hit .fd-where')].map((n) => n.textContent)");
  assert.ok(rows.includes("version 1") && rows.includes("note") && rows.includes("titre") && rows.includes("résumé"), rows.join());
  const context = await app.exec("return document.querySelector('#fdList .fd-hit mark').parentElement.textContent");
  assert.equal(context, "Jean arrive");

  await search("elise");
  assert.equal(await summary(), "1 résultat dans 1 cartouche");
  await search("elise", { fdAccents: true });
  assert.equal(await summary(), "3 résultats dans 1 cartouche");
  await search("œuvre");
  assert.equal(await summary(), "aucun résultat");
});

test("a bad expression is told in the bar, and one that runs too long is stopped", async () => {
  await search("(Jean", { fdRegex: true });
  assert.match(await summary(), /^expression invalide/);
  await search("x*", { fdRegex: true });
  assert.match(await summary(), /trouve du vide/);
  await search("(a+)+$", { fdRegex: true });
  await until(async () => /arrêtée/.test(await summary()), "the catastrophic expression is stopped", 8000);
  // The page answers meanwhile and afterwards, and such an expression replaces nothing.
  assert.equal(await app.exec("return 1 + 1"), 2);
  const before = readStore(app.profile)[`qelm:ovr:${file}`];
  await app.exec("document.getElementById('fdR').value = 'x'; document.getElementById('fdAll').click()");
  await until(async () => /arrêtée/.test(await app.exec("return document.getElementById('save').textContent")), "the replacement is refused", 8000);
  assert.equal(await app.exec("return document.getElementById('replaceModal').classList.contains('show')"), false);
  assert.equal(readStore(app.profile)[`qelm:ovr:${file}`], before);
  await app.exec("document.getElementById('fdR').value = ''");
  await search("J.an", { fdRegex: true });
  assert.equal(await summary(), "10 résultats dans 3 cartouches");
  await app.exec("document.getElementById('fdQ').value = ''; document.getElementById('fdQ').dispatchEvent(new Event('input'))");
  await until(async () => (await summary()) === "rien à chercher", "an empty search finds nothing and says so");
});

test("Ctrl+F paints every match in the text, Enter and F3 move, Escape gives the focus back", async () => {
  await app.exec("tessaryn.selectCard(0)");
  await $("#e_full").click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys("f").keyUp(Key.CONTROL).perform();
  await until(() => app.exec("return document.activeElement.id === 'fbQ'"), "the bar takes the focus");
  await $("#fbQ").sendKeys("jean");
  await until(async () => (await app.exec("return document.getElementById('fbCount').textContent")) === "1 / 4", "four matches in the text");
  const painted = () => app.exec("return [CSS.highlights.get('find-all')?.size, [...CSS.highlights.get('find-current') || []].map(String)]");
  assert.deepEqual(await painted(), [4, ["Jean"]]);
  await $("#fbQ").sendKeys(Key.ENTER);
  await $("#fbQ").sendKeys(Key.ENTER);
  await $("#fbQ").sendKeys(Key.ENTER);
  assert.equal(await app.exec("return document.getElementById('fbCount').textContent"), "4 / 4");
  // The match across two styles is one match.
  assert.deepEqual((await painted())[1], ["Jean"]);
  await app.driver.actions().sendKeys(Key.F3).perform();
  assert.equal(await app.exec("return document.getElementById('fbCount').textContent"), "1 / 4");
  await $("#fbQ").sendKeys(Key.SHIFT, Key.ENTER);
  assert.equal(await app.exec("return document.getElementById('fbCount').textContent"), "4 / 4");
  // Nothing of this is in the text's markup.
  assert.equal(await app.exec("return tessaryn.wholeText()"), cards[0].full);
  await $("#fbQ").sendKeys(Key.ESCAPE);
  assert.equal(await app.exec("return document.activeElement.id"), "e_full");
  assert.deepEqual(await painted(), [0, []]);
  assert.equal(await app.exec("return document.getElementById('findBar').hidden"), true);

  // In the title: the match is selected there.
  await $("#e_t").click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys("f").keyUp(Key.CONTROL).perform();
  await $("#fbQ").sendKeys("arrive");
  await until(async () => (await app.exec("return document.getElementById('fbCount').textContent")) === "1 / 1", "one match in the title");
  await $("#fbQ").sendKeys(Key.ESCAPE);
  assert.equal(await app.exec("return document.activeElement.id"), "e_t");
});

test("a result opens its cartouche with the match selected", async () => {
  await openSearch();
  await search("homme", { fdWord: true });
  await $("#fdList .fd-hit").click();
  await until(() => app.exec("return tessaryn.ws.sel === 1"), "the cartouche opens");
  await until(() => app.exec("return String(getSelection()) === 'homme' && document.activeElement.id === 'e_full'"), "the match is selected");
  // A note's match: its tab opens on the note, the match selected.
  await openSearch();
  await search("héros", { fdNotes: true });
  await $("#fdList .fd-hit").click();
  await until(
    () => app.exec("const f = document.activeElement; return f.classList.contains('note-x') && f.value.slice(f.selectionStart, f.selectionEnd) === 'héros'"),
    "the note's match is selected",
  );
});

test("renaming across the novel keeps every style, records versions, and one step takes it all back", async () => {
  const before = stored();
  await openSearch();
  await search("jean", { fdWord: true });
  await $("#fdR").sendKeys('Julien <b>&"');
  await $("#fdR").clear();
  await $("#fdR").sendKeys("julien");
  await app.exec("document.getElementById('fdKeep').checked = true");
  await $("#fdAll").click();
  await until(() => app.exec("return document.getElementById('replaceModal').classList.contains('show')"), "the preview shows");
  const preview = await app.exec(`return {
    ask: document.getElementById('replaceAsk').textContent,
    counts: [...document.querySelectorAll('#replaceList .rp-head')].map((n) => n.textContent),
    first: document.querySelector('#replaceList .rp-line').textContent,
  }`);
  assert.equal(preview.ask, "Remplacer 9 occurrences dans 3 cartouches ?");
  assert.deepEqual(preview.counts, ["1. Jean arrive6", "2. Le quai2", "3. Noms1"]);
  assert.equal(preview.first, "JeanJulien arrive");
  // Nothing changed before the answer.
  assert.deepEqual(stored(), before);
  await $("#replaceGo").click();
  await until(() => app.exec("return document.getElementById('save').textContent === 'remplacement fait ✓'"), "the replacement is acknowledged", 15000);
  const after = stored();
  const full = Object.fromEntries(after.map((c) => [c.id, c.full]));
  assert.equal(full.c0, "<div>Julien part. <b>Julien</b> revient.</div><div>JULIEN crie : « <i>Julien</i> ! »</div>");
  assert.equal(full.c1, `<div>le <span ${HL}>julien</span> bleu, l'homme &amp; Julien.</div>`);
  assert.equal(full.c2, "<div>Jeanne et Julien-Pierre</div>");
  assert.equal(after[0].t, "Julien arrive");
  assert.equal(after[0].x, "Julien et Marie");
  const kept = (c) => [c.t, c.x, c.full, c.hist];
  for (const k of [3, 4, 5]) assert.deepEqual(kept(after[k]), kept(before[k]));
  // A version of each changed text, as it was, dated now.
  for (const k of [0, 1, 2]) {
    assert.equal(after[k].hist[0].full, cards[k].full);
    assert.ok(Math.abs(after[k].hist[0].ts - Date.now()) < 60000);
  }
  const snaps = await app.exec("return window.webkit.messageHandlers.tessaryn.postMessage(JSON.stringify({ op: 'backup.list' })).then(JSON.parse)");
  assert.ok(snaps.snapshots.some((s) => s.reason === "remplacement"), "a snapshot before the replacement");
  // The open editor shows the new text.
  await app.exec("tessaryn.selectCard(0)");
  assert.equal(await app.exec("return tessaryn.wholeText()"), full.c0);

  assert.equal(await app.exec("return document.getElementById('fdUndo').hidden"), false);
  await $("#fdUndo").click();
  await until(() => app.exec("return document.getElementById('save').textContent === 'remplacement annulé ✓'"), "the undo is acknowledged", 15000);
  const back = stored();
  for (const k of [0, 1, 2]) {
    assert.deepEqual([back[k].t, back[k].x, back[k].full], [before[k].t, before[k].x, before[k].full], `card ${k} as it was`);
    assert.ok(back[k].hist.some((v) => v.full === before[k].full), "the versions recorded stay");
  }
  assert.equal(await app.exec("return document.getElementById('fdUndo').hidden"), true);
});

test("a replacement is stored as characters, never as markup", async () => {
  await app.exec("tessaryn.selectCard(2)");
  await $("#e_full").click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys("h").keyUp(Key.CONTROL).perform();
  await $("#fbQ").sendKeys("Jeanne");
  await until(async () => (await app.exec("return document.getElementById('fbCount').textContent")) === "1 / 1", "the match");
  await $("#fbR").sendKeys('<b>"A" & B</b>');
  await $("#fbOne").click();
  await until(() => stored()[2].full.includes("&lt;b&gt;"), "the replacement is stored");
  assert.equal(stored()[2].full, '<div>&lt;b&gt;"A" &amp; B&lt;/b&gt; et Jean-Pierre</div>');
  assert.equal(await app.exec("return document.querySelector('#e_full b')"), null);
  await app.screenshot("find-bar");
});

test("in a screenplay, the bar finds in the blocks and a replacement keeps every block's type", async () => {
  const script = [
    { id: "s0", p: "I", t: "Scène 1", s: "[ESQUISSÉ]", x: "", full: '<div class="el-scene">INT. QUAI – NUIT</div><div class="el-character">JEAN</div><div class="el-dialog">Viens, Jean.</div>' },
  ];
  const play = await launchWith(script, { name: "Film", type: "scenario", at: "film.js" });
  try {
    await play.exec("tessaryn.selectCard(0)");
    await play.driver.findElement(By.css("#e_full .el-dialog")).click();
    await play.driver.actions().keyDown(Key.CONTROL).sendKeys("h").keyUp(Key.CONTROL).perform();
    await play.driver.findElement(By.id("fbQ")).sendKeys("jean");
    await until(async () => (await play.exec("return document.getElementById('fbCount').textContent")) === "1 / 2", "two matches in the blocks");
    assert.equal(await play.exec("return CSS.highlights.get('find-all').size"), 2);
    await play.driver.findElement(By.id("fbR")).sendKeys("julien");
    await play.exec("document.getElementById('fbKeep').checked = true");
    await play.driver.findElement(By.id("fbAllCard")).click();
    await until(() => play.exec("return document.getElementById('replaceModal').classList.contains('show')"), "the preview shows");
    await play.driver.findElement(By.id("replaceGo")).click();
    await until(() => play.exec("return document.getElementById('save').textContent === 'remplacement fait ✓'"), "the replacement is acknowledged", 15000);
    const stored = JSON.parse(readStore(play.profile)["qelm:ovr:film.js"]);
    assert.equal(stored[0].full, '<div class="el-scene">INT. QUAI – NUIT</div><div class="el-character">JULIEN</div><div class="el-dialog">Viens, Julien.</div>');
    assert.equal(await play.exec("return !document.getElementById('fbUndo').hidden"), true, "the bar offers the way back");
  } finally {
    const profile = play.profile;
    await play.quit();
    cleanup(profile);
  }
});

test("a rename across a novel of thirty cartouches changes each one as expected, and the way back restores every byte", async () => {
  const para = (i, k) =>
    [
      `<div>Le soir ${k}, <b>Jean</b> marchait vers la mer ; <i>jean</i> était là.</div>`,
      `<div>JEAN ! dit-il. <span ${HL}>Jeanne et Jean</span> — l'homme.</div>`,
      `<div>Rien pour ${i}.<br>Jean-Paul, Jean.</div>`,
    ][(i + k) % 3];
  const novel = Array.from({ length: 30 }, (_, i) => ({
    id: `n${i}`,
    p: ["I", "II"][i % 2],
    t: i % 4 ? `Chapitre ${i}` : `Jean, chapitre ${i}`,
    s: "[ESQUISSÉ]",
    x: i % 5 ? "" : "Où Jean revient",
    full: Array.from({ length: 20 }, (_, k) => para(i, k)).join(""),
    hist: [{ ts: OLD_TS, full: "<div>ancien</div>" }],
  }));
  // What the rename must give, worked out on the markup itself.
  const renamed = (s) => s.replace(/\bJean\b/g, "Julien").replace(/\bjean\b/g, "julien").replace(/\bJEAN\b/g, "JULIEN");
  const big = await launchWith(novel);
  const cardsOf = () => JSON.parse(readStore(big.profile)[`qelm:ovr:${file}`]);
  try {
    await big.exec(`document.getElementById('outilsBtn').click(); document.querySelector('.tp-tab[data-tab=find]').click();
      document.getElementById('fdWord').checked = true; document.getElementById('fdKeep').checked = true;
      document.getElementById('fdR').value = 'julien';
      const q = document.getElementById('fdQ'); q.value = 'jean'; q.dispatchEvent(new Event('input'));`);
    await until(() => big.exec("return document.getElementById('tp_find').dataset.query === 'jean'"), "the results");
    const expectedCount = novel.reduce((n, c) => n + [c.t, c.x, c.full].join("\n").split(/\b(?:Jean|jean|JEAN)\b/).length - 1, 0);
    assert.equal(await big.exec("return document.getElementById('fdSum').textContent"), `${expectedCount} résultats dans 30 cartouches (les premiers affichés)`);
    await big.exec("document.getElementById('fdAll').click()");
    await until(() => big.exec("return document.getElementById('replaceModal').classList.contains('show')"), "the preview shows", 10000);
    assert.equal(await big.exec("return document.getElementById('replaceAsk').textContent"), `Remplacer ${expectedCount} occurrences dans 30 cartouches ?`);
    const before = cardsOf();
    await big.exec("document.getElementById('replaceGo').click()");
    await until(() => big.exec("return document.getElementById('save').textContent === 'remplacement fait ✓'"), "the rename is acknowledged", 20000);
    const after = cardsOf();
    for (const [k, c] of novel.entries()) {
      assert.deepEqual([after[k].t, after[k].x, after[k].full], [renamed(c.t), renamed(c.x), renamed(c.full)], `card ${k}`);
      assert.deepEqual(after[k].hist.map((v) => v.full), [c.full, "<div>ancien</div>"], `card ${k}'s versions`);
    }
    await big.exec("document.getElementById('fdUndo').click()");
    await until(() => big.exec("return document.getElementById('save').textContent === 'remplacement annulé ✓'"), "the way back is acknowledged", 20000);
    const back = cardsOf();
    for (const k of novel.keys()) assert.deepEqual([back[k].t, back[k].x, back[k].full], [before[k].t, before[k].x, before[k].full], `card ${k} back`);
  } finally {
    const profile = big.profile;
    await big.quit();
    cleanup(profile);
  }
});
