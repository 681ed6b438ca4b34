// Automatic snapshots in the real app: taken at start, before each command
// that removes or replaces work, and at closing; listed with the projects'
// names and word counts; brought back from the snapshots dialog as new
// projects or exported; a damaged one set aside and the author told.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, truncateSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, test } from "node:test";
import { callHost as call, cleanup, dbPath, endAsSession, launch, readStore, until } from "./harness.js";
import { By, Key, answerBox, awaitDownloads, chooseJson, downloaded, flashIs, menu, noBox, start, state, stored } from "./workspace-helpers.js";
import { docxOf } from "./book-helpers.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

const card = (i, full) => ({ id: "c_" + i, p: "I", t: "Chapitre " + i, r: "", s: "[ÉCRIT]", x: "", full, hist: [] });
// Every stored form of a text: plain, rich (bare first line, blocks, breaks,
// inline tags, highlights, references), typed blocks.
const ROMAN = [
  card(1, "Il pleuvait sur le port.\nLa lettre — enfin — arriva !"),
  card(2, "Le matin<div>il <b>marchait</b>&nbsp;le long du quai</div><div><br></div><div>l'été&amp;l'hiver</div>"),
  card(3, '<div>Un <span style="background-color: rgba(157, 194, 58, 0.5);">passage validé</span> ici.</div>Fin<br>mot'),
  card(4, ""),
];
const PIECE = [
  card(1, '<div class="el-scene">INT. PORT - NUIT</div><div class="el-dialogue">Tu pars ?</div><div class="el-action">Il se tait.</div>'),
];
const SEED = {
  "qelm:idx": JSON.stringify([
    { name: "Le Roman « d'essai »", file: "roman.js", type: "roman" },
    { name: "La Pièce", file: "piece.js", type: "scenario" },
  ]),
  "qelm:cur": "roman.js",
  "qelm:ovr:roman.js": JSON.stringify(ROMAN),
  "qelm:ovr:piece.js": JSON.stringify(PIECE),
  "qelm:notes2:roman.js": "penser au phare",
};

const folder = (app) => join(dirname(dbPath(app.profile)), "sauvegardes");
const close = (app) => endAsSession(app);
const snapshotFiles = (app) => (existsSync(folder(app)) ? readdirSync(folder(app)).filter((f) => f.endsWith(".sauvegarde")) : []);

test("snapshots are taken at start, on request and at closing, and give projects back as stored", async () => {
  let app = await launch({ store: SEED });
  profiles.push(app.profile);

  const first = await until(async () => {
    const r = await call(app, "backup.list");
    return r.ok && r.snapshots.length === 1 && r.snapshots[0];
  }, "no snapshot at start");
  assert.equal(first.reason, "ouverture");
  assert.match(first.id, /^atelier-\d{8}-\d{6}-\d{3}$/);
  assert.ok(Math.abs(first.at - Date.now()) < 60000);
  assert.deepEqual(
    first.projects.map((p) => [p.file, p.name, p.type, p.cards, p.indexed]),
    [
      ["roman.js", "Le Roman « d'essai »", "roman", 4, true],
      ["piece.js", "La Pièce", "scenario", 1, true],
    ],
  );
  // A change, then at once the snapshot a destructive command asks for: it holds the change.
  await app.exec("tessaryn.ws.beats[0].t = 'Avant la suppression'; tessaryn.save(); return true;");
  const taken = await call(app, "backup.take", { reason: "suppression-projet" });
  assert.equal(taken.ok, true, taken.error);
  assert.equal(taken.snapshot.reason, "suppression-projet");
  // Its words are the page's counts, stored with the cards (the other
  // project's once the page has counted it after its first frame).
  const pageWords = await app.exec(
    "return arguments[0].map((cards) => cards.reduce((n, c) => n + tessaryn.nwords(c.full), 0))",
    [ROMAN, PIECE],
  );
  assert.equal(taken.snapshot.projects[0].words, pageWords[0]);
  const stored = readStore(app.profile)["qelm:ovr:roman.js"];
  const copy = await call(app, "backup.project", { id: taken.snapshot.id, file: "roman.js" });
  assert.equal(copy.ok, true, copy.error);
  assert.equal(copy.value, stored);
  assert.equal(JSON.parse(copy.value)[0].t, "Avant la suppression");
  assert.equal(copy.name, "Le Roman « d'essai »");
  assert.equal(copy.notes, "penser au phare");

  assert.equal((await call(app, "backup.project", { id: "../workspace", file: "roman.js" })).ok, false);
  assert.equal((await call(app, "backup.project", { id: taken.snapshot.id, file: "absent.js" })).ok, false);
  assert.deepEqual(await call(app, "backup.notices"), { ok: true, notices: [] });

  // Written after the last snapshot: closing takes one more.
  assert.equal(await app.exec("tessaryn.ws.beats[0].t = 'Dernier mot'; return tessaryn.save();"), true);
  await close(app);
  assert.equal(snapshotFiles(app).length, 3);

  // The next session finds them; its own start holds nothing new and adds nothing.
  app = await launch({ profile: app.profile });
  await until(async () => (await call(app, "backup.list")).snapshots?.length === 3, "snapshots not found again");
  const { snapshots } = await call(app, "backup.list");
  assert.deepEqual(snapshots.map((s) => s.reason), ["fermeture", "suppression-projet", "ouverture"]);
  const last = await call(app, "backup.project", { id: snapshots[0].id, file: "roman.js" });
  assert.equal(JSON.parse(last.value)[0].t, "Dernier mot");
  await close(app);
  assert.equal(snapshotFiles(app).length, 3);
});

// --- The snapshots dialog and the commands that take a snapshot first ------

const versions = [
  { ts: Date.UTC(2025, 2, 2, 9), full: "<div>Il neigeait sur le port.</div>" },
  { ts: Date.UTC(2025, 2, 1, 9), full: "<div>Il pleuvait.</div>" },
];
const NOVEL = [card(1, "<div>Le port.</div>"), { ...card(2, "<div>Il pleuvait sur le port.</div>"), hist: versions }, card(3, "<div>La <b>lettre</b></div>"), card(4, "")];
const NOTES = [{ t: "Le phare", s: "[ESQUISSÉ]", x: "penser au gardien" }];
const STORE = {
  ...SEED,
  "qelm:ovr:roman.js": JSON.stringify(NOVEL),
  "qelm:notes2:roman.js": JSON.stringify(NOTES),
};
const ROMAN_NAME = "Le Roman « d'essai »";

const two = (n) => String(n).padStart(2, "0");
// The suffix a restored project's name gets, in the app's (and this process's) time zone.
const stamp = (at) => {
  const d = new Date(at);
  return `(sauvegarde du ${two(d.getDate())}/${two(d.getMonth() + 1)} ${two(d.getHours())}:${two(d.getMinutes())})`;
};
const snapshots = async (app) => (await call(app, "backup.list")).snapshots;
// Snapshots are read and taken on a thread that yields to everything else:
// what waits on one gets more time than a page's own work.
const SNAPSHOT_WAIT = 15000;
const untilSnapshots = (app, n) =>
  until(async () => ((await snapshots(app)) || []).length >= n && snapshots(app), `${n} snapshot(s) expected`, SNAPSHOT_WAIT);
const copyOf = async (app, id, file = "roman.js") => {
  const copy = await call(app, "backup.project", { id, file });
  assert.equal(copy.ok, true, copy.error);
  return copy;
};

const dialogShown = (app) => app.exec("return document.getElementById('backupsModal').classList.contains('show')");
// Opens the dialog from the project menu; resolves once the list is read.
async function openDialog(app) {
  await menu(app, "pmBackups");
  await until(
    () => app.exec("const s = document.getElementById('bkState'); return s.hidden || !/…$/.test(s.textContent)"),
    "the snapshots were not listed",
  );
}
const dialogView = (app) =>
  app.exec(`return [...document.querySelectorAll('#bkList .bk-snap')].map((s) => ({
    when: s.querySelector('.bk-when b').textContent,
    reason: s.querySelector('.bk-reason').textContent,
    projects: [...s.querySelectorAll('.bk-proj')].map((p) => [p.querySelector('.bk-name').textContent, p.querySelector('.bk-counts').textContent]),
  }))`);
// A button of one project row of the snapshot at `index` (0: the newest).
const rowButton = (app, index, name, label) =>
  app.exec(
    `const snap = document.querySelectorAll('#bkList .bk-snap')[arguments[0]];
     const row = [...snap.querySelectorAll('.bk-proj')].find((p) => p.querySelector('.bk-name').textContent === arguments[1]);
     return [...row.querySelectorAll('button')].find((b) => b.textContent === arguments[2]);`,
    index,
    name,
    label,
  );
const clear = (app) => app.exec("document.getElementById('save').textContent = ''");

test("a deleted project comes back from the snapshot taken before its deletion, as a new project", async () => {
  const app = await start(profiles, STORE);
  await untilSnapshots(app, 1);

  // Changed just before: the snapshot holds the change.
  await app.exec("tessaryn.ws.beats[0].t = 'Juste avant'; tessaryn.save(); return true");
  await clear(app);
  await menu(app, "pmDelete");
  assert.match(await answerBox(app, true), /^Supprimer le projet « Le Roman « d'essai » » \?/);
  await answerBox(app, false);
  await flashIs(app, "projet supprimé", SNAPSHOT_WAIT);
  assert.equal((await stored(app))["qelm:ovr:roman.js"], undefined);
  const [before] = await snapshots(app);
  assert.equal(before.reason, "suppression-projet");

  await openDialog(app);
  const shown = await dialogView(app);
  assert.deepEqual(
    shown.map((s) => s.reason),
    ["avant la suppression d'un projet", "à l'ouverture"],
  );
  const words = before.projects[0].words;
  assert.ok(words > 0);
  assert.deepEqual(shown[0].projects, [
    [ROMAN_NAME, `4 cartouches · ${words} mots`],
    ["La Pièce", "1 cartouche · " + before.projects[1].words + " mots"],
  ]);
  assert.match(shown[0].when, /\d\d:\d\d/);
  assert.equal(await app.exec("return document.getElementById('backupsModal').contains(document.activeElement)"), true);

  await clear(app);
  await (await rowButton(app, 0, ROMAN_NAME, "🛟 Restaurer en nouveau projet")).click();
  await flashIs(app, "projet restauré ✓", SNAPSHOT_WAIT);
  assert.equal(await dialogShown(app), false);
  const s = await state(app);
  const name = `${ROMAN_NAME} ${stamp(before.at)}`;
  assert.equal(s.projTitle, name);
  assert.deepEqual(s.list.map((e) => e.name), ["La Pièce", name]);
  assert.equal(s.type, "roman");
  const expected = NOVEL.map((c, i) => (i ? c : { ...c, t: "Juste avant" }));
  assert.deepEqual(s.beats, expected, "cards, texts and versions as they were");
  assert.deepEqual(await app.exec("return tessaryn.notes()"), NOTES);
  const disk = await stored(app);
  assert.deepEqual(JSON.parse(disk[`qelm:ovr:${s.file}`]), expected);
  assert.deepEqual(JSON.parse(disk[`qelm:notes2:${s.file}`]), NOTES);
  assert.equal(disk["qelm:ovr:piece.js"], JSON.stringify(PIECE));
  // The state before the restore was kept first.
  assert.deepEqual((await snapshots(app)).map((x) => x.reason), ["avant-restauration", "suppression-projet", "ouverture"]);
  await app.quit();
});

test("one cartouche comes back into a project of its own, a project leaves as .json; the dialog in two palettes and two languages", async () => {
  const app = await start(profiles, STORE);
  const [first] = await untilSnapshots(app, 1);
  await openDialog(app);
  await (await rowButton(app, 0, ROMAN_NAME, "Restaurer une cartouche…")).click();
  const select = await until(
    () => app.exec("const s = document.querySelector('#bkList .bk-pick:not([hidden]) select'); return s && s.options.length && s"),
    "no cartouche to choose",
    SNAPSHOT_WAIT,
  );
  assert.deepEqual(
    await app.exec("return [...arguments[0].options].map((o) => o.textContent)", select),
    ["1. Chapitre 1", "2. Chapitre 2", "3. Chapitre 3", "4. Chapitre 4"],
  );
  assert.equal(await app.exec("return document.activeElement === arguments[0]", select), true);
  await app.screenshot("backups-fr-encre-pick");
  await app.exec("arguments[0].value = '1'", select);
  await clear(app);
  await app.driver.findElement(By.css("#bkList .bk-pick:not([hidden]) button")).click();
  await flashIs(app, "cartouche restaurée ✓", SNAPSHOT_WAIT);
  let s = await state(app);
  assert.equal(s.projTitle, `${ROMAN_NAME} — Chapitre 2 ${stamp(first.at)}`);
  assert.deepEqual(s.beats, [NOVEL[1]], "the cartouche with its versions");
  assert.deepEqual(await app.exec("return tessaryn.notes()"), []);
  assert.equal(s.list.length, 3);

  // Saved as the project export saves, under the project's own name; the dialog stays.
  await openDialog(app);
  await clear(app);
  const oldest = (await dialogView(app)).length - 1;
  await (await rowButton(app, oldest, "La Pièce", "📤 Exporter .json")).click();
  await flashIs(app, "⬇ la-piece.json", SNAPSHOT_WAIT);
  const [file] = await awaitDownloads(app.profile, 1);
  assert.equal(file, "la-piece.json");
  assert.deepEqual(JSON.parse(downloaded(app.profile, file)), { title: "La Pièce", type: "scenario", cards: PIECE });
  assert.equal(await dialogShown(app), true);

  // Tab stays inside; Escape closes it.
  for (let i = 0; i < 12; i++) {
    await app.driver.switchTo().activeElement().sendKeys(Key.TAB);
    assert.equal(await app.exec("return document.getElementById('backupsModal').contains(document.activeElement)"), true, `Tab ${i}`);
  }
  await app.driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
  await until(async () => !(await dialogShown(app)), "Escape did not close the dialog");

  for (const [palette, lang] of [["encre", "fr"], ["papier", "fr"], ["encre", "en"], ["papier", "en"]]) {
    await app.driver.findElement(By.id("prefsBtn")).click();
    await app.driver.findElement(By.css(`#palGrid .sw.pal-${palette}`)).click();
    await app.driver.findElement(By.css("#prefs .x")).click();
    await app.exec("tessaryn.setLang(arguments[0])", lang);
    await openDialog(app);
    await app.exec("document.querySelector('#bkList .bk-acts button').blur()");
    await app.screenshot(`backups-${lang}-${palette}`);
    if (lang === "en") {
      const view = await dialogView(app);
      assert.equal(view.at(-1).reason, "at opening");
      assert.match(view.at(-1).projects[0][1], /^4 cards · [\d,]+ words$/);
      assert.equal(await app.exec("return document.getElementById('bkHeading').textContent"), "🛟 Backups");
    }
    await app.driver.findElement(By.css("#backupsModal .x")).click();
  }
  await app.quit();
});

test("deleting a cartouche, restoring a version, importing over a project and importing a document each take a snapshot of the work first", async () => {
  const app = await start(profiles, STORE);
  await untilSnapshots(app, 1);
  const ovr = async () => (await stored(app))["qelm:ovr:roman.js"];
  // The newest snapshot, once there is one more than before, holds `value` for roman.js.
  async function tookFirst(count, reason, value) {
    const list = await untilSnapshots(app, count);
    assert.equal(list[0].reason, reason);
    assert.equal((await copyOf(app, list[0].id)).value, value, reason);
  }

  let value = await ovr();
  await app.exec("setTimeout(() => tessaryn.deleteCard(0))");
  await answerBox(app, true);
  await answerBox(app, false);
  await flashIs(app, "cartouche supprimée", SNAPSHOT_WAIT);
  await tookFirst(2, "suppression-carte", value);

  // Opening the history records the text as a version first.
  await app.exec("return tessaryn.openHistory(0).then(() => { tessaryn.showVersion(0) })");
  value = await ovr();
  await app.exec("setTimeout(() => tessaryn.restoreVersion())");
  await answerBox(app, true);
  await flashIs(app, "version restaurée", SNAPSHOT_WAIT);
  await tookFirst(3, "restauration-version", value);

  value = await ovr();
  const dir = join(app.profile.root, "files");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "roman.json"), JSON.stringify({ title: ROMAN_NAME, type: "roman", cards: [card(9, "Tout autre")] }));
  await chooseJson(app, join(dir, "roman.json"));
  await flashIs(app, "projet importé ✓", SNAPSHOT_WAIT);
  await tookFirst(4, "import", value);

  value = await ovr();
  writeFileSync(join(dir, "roman.docx"), docxOf([["Heading1", "Un"], ["", "texte"], ["Heading1", "Deux"]]));
  await app.driver.findElement(By.id("impDoc")).sendKeys(join(dir, "roman.docx"));
  await until(() => app.exec("return document.getElementById('docModal').classList.contains('show')"), "no import dialog", 15000);
  await clear(app);
  await app.driver.findElement(By.id("docImportBtn")).click();
  await answerBox(app, true);
  await flashIs(app, "document importé ✓", SNAPSHOT_WAIT);
  await tookFirst(5, "import-document", value);
  assert.deepEqual((await state(app)).beats.map((c) => c.t), ["Un", "Deux"]);

  // A snapshot that cannot be made is told once; the commands go ahead.
  const kept = folder(app) + ".kept";
  renameSync(folder(app), kept);
  writeFileSync(folder(app), "not a folder");
  for (const told of [true, false]) {
    await clear(app);
    await app.exec("setTimeout(() => tessaryn.deleteCard(0))");
    await answerBox(app, true);
    await answerBox(app, false);
    if (told) assert.match(await answerBox(app, true, SNAPSHOT_WAIT), /^⚠ La sauvegarde automatique n'a pas pu être faite : .+\.\nLa commande continue sans elle\.$/);
    await flashIs(app, "cartouche supprimée", SNAPSHOT_WAIT);
    assert.equal(await noBox(app), true);
  }
  assert.deepEqual((await state(app)).beats, []);
  rmSync(folder(app));
  renameSync(kept, folder(app));
  // The host's own word on it waits in the dialog.
  await openDialog(app);
  assert.equal(
    await app.exec("return document.getElementById('bkNotices').textContent"),
    "Une sauvegarde automatique n'a pas pu être faite.",
  );
  await app.screenshot("backups-fr-encre-notice");
  await app.quit();
});

// A snapshot's description: its first line (the second is its checksum).
const manifestOf = (app, id) => JSON.parse(readFileSync(join(folder(app), id + ".sauvegarde"), "utf8").split("\n")[0]);
const chunksOf = (app, id) => new Set(manifestOf(app, id).values.flatMap((v) => v.chunks.map((c) => c[0])));

test("a damaged snapshot is set aside, shown as damaged and never offered; the author is told once", async () => {
  let app = await launch({ store: SEED });
  profiles.push(app.profile);
  const [a] = await untilSnapshots(app, 1);
  // Two more, each holding a title of its own.
  const ids = [a.id];
  for (const title of ["Deuxième", "Troisième"]) {
    assert.equal(await app.exec("tessaryn.ws.beats[0].t = arguments[0]; return tessaryn.save();", title), true);
    const taken = await call(app, "backup.take", { reason: "demande" });
    assert.equal(taken.ok, true, taken.error);
    ids.push(taken.snapshot.id);
  }
  await close(app);
  const [first, second, newest] = ids;
  // The first one's description is cut in half; one byte changes in a chunk only the second one holds.
  const description = join(folder(app), first + ".sauvegarde");
  truncateSync(description, Math.floor(readFileSync(description).length / 2));
  const others = new Set([...chunksOf(app, newest)]);
  const only = [...chunksOf(app, second)].find((c) => !others.has(c));
  const object = join(folder(app), "objets", only.slice(0, 2), only);
  const bytes = readFileSync(object);
  bytes[bytes.length >> 1] ^= 0x20;
  writeFileSync(object, bytes);

  app = await launch({ profile: app.profile });
  assert.equal(
    await answerBox(app, true, SNAPSHOT_WAIT), // the description, found when the folder is read
    "Une sauvegarde automatique s'est révélée endommagée à la vérification : elle a été mise de côté et ne peut pas être restaurée.",
  );
  // The chunk, found by the full check that follows the start-up snapshot.
  const listed = await until(async () => {
    const { snapshots } = await call(app, "backup.list");
    return snapshots?.length === 3 && snapshots.filter((s) => s.damaged).length === 2 && snapshots;
  }, "the damaged snapshots were not listed as such", SNAPSHOT_WAIT * 2);
  assert.deepEqual(listed.map((s) => [s.id, s.damaged]), [[newest, false], [second, true], [first, true]]);
  assert.equal((await call(app, "backup.project", { id: second, file: "roman.js" })).ok, false);
  const aside = readdirSync(join(folder(app), "endommagees")).sort();
  assert.deepEqual(aside, [first + ".sauvegarde", second + ".sauvegarde", only + ".morceau"].sort());
  assert.equal(existsSync(description), false);

  await openDialog(app);
  const shown = await app.exec(`return [...document.querySelectorAll('#bkList .bk-snap')].map((s) => ({
    damaged: s.classList.contains('bk-damaged'),
    text: s.querySelector('.bk-damage')?.textContent ?? '',
    offered: s.querySelectorAll('button').length > 0,
  }))`);
  const told = "⚠ Sauvegarde endommagée : mise de côté dans le dossier « endommagees », elle ne peut pas être restaurée.";
  assert.deepEqual(shown, [
    { damaged: false, text: "", offered: true },
    { damaged: true, text: told, offered: false },
    { damaged: true, text: told, offered: false },
  ]);
  assert.equal(await app.exec("return document.getElementById('bkNotices').hidden"), true); // told once, at start
  await app.screenshot("backups-fr-encre-damaged");
  await app.driver.findElement(By.css("#backupsModal .x")).click();
  await app.exec("tessaryn.setLang('en')");
  await openDialog(app);
  assert.equal(
    await app.exec("return document.querySelector('#bkList .bk-damage').textContent"),
    "⚠ Damaged backup: set aside in the “endommagees” folder, it cannot be restored.",
  );
  await app.screenshot("backups-en-encre-damaged");
  await app.quit();
});
