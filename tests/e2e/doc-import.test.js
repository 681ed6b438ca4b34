// Manuscript import in the real app: files chosen through the project menu's
// chooser, the dialog's split choices and preview, the cartouches made, and
// books exported by the app coming back as the same chapters.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { after, test } from "node:test";
import { cleanup, scaled, until } from "./harness.js";
import { By, Key, answerBox, awaitDownloads, flashIs, noBox, start, state, stored, workspace } from "./workspace-helpers.js";
import { docxOf, exportThrough, odtOf, officeBinary, zipOf } from "./book-helpers.js";
import { spawnSync } from "node:child_process";
import { plainToMarkup as markup } from "../../ui/model/text-form.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

const CORPUS = resolve(import.meta.dirname, "../../../shared/corpus/manuscripts");
const HELD = { name: "Mon roman", file: "mon-roman.js", type: "livre" };

function fileIn(app, name, bytes) {
  const dir = join(app.profile.root, "files");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, name), bytes);
  return join(dir, name);
}

const shown = (app) => app.exec("return document.getElementById('docModal').classList.contains('show')");

// Chooses the file as the author does; resolves once the dialog is open.
async function choose(app, path) {
  await app.exec("document.getElementById('docModal').classList.remove('show')");
  await app.driver.findElement(By.id("impDoc")).sendKeys(path);
  await until(() => shown(app), "the import dialog did not open", 15000);
}

const dialog = (app) =>
  app.exec(`const v = (id) => document.getElementById(id);
    return {
      info: v('docInfo').textContent,
      split: [...v('docSplit').options].map((o) => [o.value, o.textContent]),
      chosen: v('docSplit').value,
      markerRow: !v('docMarkerRow').hidden,
      secRow: !v('docSecRow').hidden,
      sections: [...v('docSection').options].map((o) => [o.value, o.textContent]),
      preview: v('docPrev').textContent,
      previewBold: v('docPrev').querySelector('b')?.textContent ?? null,
    }`);

async function pick(app, id, value) {
  await app.exec(
    `const s = document.getElementById('${id}'); s.value = arguments[0]; s.dispatchEvent(new Event('change'))`,
    value,
  );
}

async function importNow(app, accept = true) {
  // A flash left by an earlier import must not be taken for this one's.
  await app.exec("document.getElementById('save').textContent = ''");
  await app.driver.findElement(By.id("docImportBtn")).click();
  return answerBox(app, accept);
}

const QUESTION = (n) =>
  `Importer ${n} cartouche(s) ?\n\n⚠ Remplace le contenu du projet courant (crée d'abord un projet vide si besoin).`;

// Cartouches as [section, title, text] rows.
const rows = (beats) => beats.map((c) => [c.p, c.t, c.full]);

test("headings of two levels: the busiest preselected, sections from the upper one, the import", async () => {
  const app = await start(profiles, workspace([{ ...HELD, cards: [{ id: "old", t: "Ancienne", full: "<div>garde</div>", hist: [] }] }]));
  const path = fileIn(
    app,
    "roman-titres.docx",
    docxOf([
      ["", "Avant-propos du livre."],
      ["Heading1", "Partie Une"],
      ["Heading2", "Chapitre A"],
      ["", "Texte A1"],
      ["", ""],
      ["", "Texte A2"],
      ["Heading2", "Chapitre B"],
      ["", "Texte B"],
      ["Heading1", "Partie Deux"],
      ["Heading2", "Chapitre C"],
      ["Heading2", ""],
      ["", "Texte C"],
    ]),
  );
  await choose(app, path);
  let d = await dialog(app);
  assert.equal(d.info, "roman-titres.docx — 10 paragraphes · titres : Titre 1 (2), Titre 2 (3)");
  assert.deepEqual(d.split, [
    ["lvl:1", "Titre 1 — 2 cartouche(s)"],
    ["lvl:2", "Titre 2 — 3 cartouche(s)"],
    ["marker", "Marqueur texte (ex. « Chapitre »)"],
  ]);
  assert.equal(d.chosen, "lvl:2", "the level with the most headings");
  assert.equal(d.markerRow, false);
  assert.equal(d.secRow, true);
  assert.deepEqual(d.sections, [
    ["0", "Aucune"],
    ["1", "Titre 1"],
  ]);
  assert.equal(d.preview, "→ 4 cartouche(s) : Ouverture · Chapitre A · Chapitre B · Chapitre C");
  assert.equal(d.previewBold, "4 cartouche(s)");
  await app.screenshot("doc-import-encre-fr");

  await pick(app, "docSection", "1");
  await pick(app, "docSplit", "lvl:1");
  d = await dialog(app);
  assert.equal(d.secRow, false, "no level above 1");
  assert.equal(d.preview, "→ 3 cartouche(s) : Ouverture · Partie Une · Partie Deux");
  await pick(app, "docSplit", "lvl:2");
  assert.deepEqual((await dialog(app)).sections.length, 2, "the sections rebuilt");
  assert.equal(await app.exec("return document.getElementById('docSection').value"), "0", "back to none");
  await pick(app, "docSection", "1");

  // Declined: the dialog stays, the project is untouched.
  const before = await stored(app);
  assert.equal(await importNow(app, false), QUESTION(4));
  assert.equal(await shown(app), true);
  assert.deepEqual(rows((await state(app)).beats), [["I", "Ancienne", "<div>garde</div>"]]);

  const t0 = Date.now();
  assert.equal(await importNow(app, true), QUESTION(4));
  await flashIs(app, "document importé ✓");
  const s = await state(app);
  assert.equal(await shown(app), false);
  assert.equal(s.sel, null);
  // Each body stored as the editor's markup, its summary the plain text.
  const bodies = ["Avant-propos du livre.", "Texte A1\n\nTexte A2", "Texte B", "Texte C"];
  assert.deepEqual(rows(s.beats), [
    ["I", "Ouverture", markup(bodies[0])],
    ["Partie Une", "Chapitre A", markup(bodies[1])],
    ["Partie Une", "Chapitre B", markup(bodies[2])],
    ["Partie Deux", "Chapitre C", markup(bodies[3])],
  ]);
  const ts = s.beats[0].hist[0].ts;
  assert.ok(ts >= t0 - 1000 && ts <= Date.now(), "the import time");
  for (const [k, c] of s.beats.entries()) {
    assert.match(c.id, /^c_[0-9a-f-]{36}$/);
    assert.equal(c.s, "[ÉCRIT]");
    assert.equal(c.r, "");
    assert.equal(c.x, bodies[k].replace(/\s+/g, " "));
    assert.deepEqual(c.hist, [{ ts, full: c.full }], "one version, the same time for all");
  }
  assert.deepEqual(s.list, [HELD], "the project keeps its name, type and file");
  const after = await stored(app);
  assert.deepEqual(JSON.parse(after["qelm:ovr:mon-roman.js"]), s.beats, "saved");
  assert.notEqual(after["qelm:ovr:mon-roman.js"], before["qelm:ovr:mon-roman.js"]);
  assert.deepEqual(
    await app.exec("return [...document.querySelectorAll('#list .card .card-title')].map((n) => n.textContent)"),
    ["Ouverture", "Chapitre A", "Chapitre B", "Chapitre C"],
  );
  assert.equal(await app.exec("return document.getElementById('e_t')"), null, "the editor shows no cartouche");

  // Imported once: the paragraphs are forgotten, a second click does nothing.
  await app.exec("document.getElementById('docImportBtn').click()");
  assert.ok(await noBox(app));
  await app.quit();
});

test("marker split, Titre styles, summaries, nothing to import, unreadable files", async () => {
  const app = await start(profiles, workspace([{ ...HELD, cards: [{ id: "old", t: "Ancienne", full: "<div>garde</div>", hist: [] }] }]));
  // A file without heading styles, split at "Chapitre" whatever its case.
  await choose(
    app,
    fileIn(
      app,
      "sans-styles.docx",
      docxOf([
        ["", "Le début, avant tout chapitre."],
        ["", "CHAPITRE PREMIER"],
        ["", "Texte un"],
        ["Normal", "chapitre 2"],
        ["", "Texte deux"],
        ["", "Chapitres oubliés"],
        ["Überschrift1", "Texte trois"],
        ["", "Le chapitre final n'en est pas un."],
      ]),
    ),
  );
  let d = await dialog(app);
  assert.equal(d.info, "sans-styles.docx — 8 paragraphes · aucun style de titre détecté");
  assert.deepEqual(d.split, [["marker", "Marqueur texte (ex. « Chapitre »)"]]);
  assert.equal(d.markerRow, true);
  assert.equal(d.secRow, false);
  assert.equal(d.preview, "→ 4 cartouche(s) : Ouverture · CHAPITRE PREMIER · chapitre 2 · Chapitres oubliés");
  const marker = await app.driver.findElement(By.id("docMarker"));
  assert.equal(await marker.getAttribute("value"), "Chapitre");
  await marker.sendKeys(Key.END, "s");
  assert.equal((await dialog(app)).preview, "→ 2 cartouche(s) : Ouverture · Chapitres oubliés", "each keystroke");
  await marker.clear();
  await marker.sendKeys("   ");
  assert.equal((await dialog(app)).preview, "→ 4 cartouche(s) : Ouverture · CHAPITRE PREMIER · chapitre 2 · Chapitres oubliés", "blank: Chapitre");
  await marker.clear();
  await marker.sendKeys("Chapitre");

  // Titre1/Titre2 identifiers, a tie between levels, and the summaries' 140 characters.
  const a69 = "a".repeat(69);
  const b69 = "b".repeat(69);
  await choose(
    app,
    fileIn(
      app,
      "titres.docx",
      docxOf([
        ["Titre1", "Exact"],
        ["", a69],
        ["", b69],
        ["Titre1", "Plus long"],
        ["", a69 + "a"],
        ["", b69],
        ["Titre2", "Emoji"],
        ["", "x".repeat(139) + "😀yyyyy"],
        ["Titre2", "Vide"],
      ]),
    ),
  );
  d = await dialog(app);
  assert.equal(d.info, "titres.docx — 9 paragraphes · titres : Titre 1 (2), Titre 2 (2)");
  assert.equal(d.chosen, "lvl:1", "a tie goes to the lower level");
  assert.equal(d.preview, "→ 2 cartouche(s) : Exact · Plus long");
  await pick(app, "docSplit", "marker");
  assert.equal((await dialog(app)).markerRow, true);
  await pick(app, "docSplit", "lvl:2");
  await pick(app, "docSection", "1");
  d = await dialog(app);
  assert.equal(d.markerRow, false);
  assert.equal(d.preview, "→ 3 cartouche(s) : Ouverture · Emoji · Vide");
  assert.equal(await importNow(app), QUESTION(3));
  await flashIs(app, "document importé ✓");
  let beats = (await state(app)).beats;
  assert.deepEqual(
    beats.map((c) => [c.p, c.t, c.x]),
    [
      ["I", "Ouverture", `${a69} ${b69} ` + "…"],
      ["Plus long", "Emoji", "x".repeat(139) + "…"],
      ["Plus long", "Vide", ""],
    ],
    "opening text before the first section heading stays in I; an emoji is never cut in half",
  );
  assert.equal(beats[0].full, markup([a69, b69, a69 + "a", b69].join("\n\n")));
  assert.deepEqual(beats[2].hist, [], "no version for an empty cartouche");

  // 69 + 2 + 69 characters: no mark. 70 + 2 + 69: "…", even though it collapses to 140.
  await choose(app, fileIn(app, "longs.docx", docxOf([["Heading1", "Exact"], ["", a69], ["", b69], ["Heading1", "Long"], ["", a69 + "a"], ["", b69]])));
  await importNow(app);
  await flashIs(app, "document importé ✓");
  beats = (await state(app)).beats;
  assert.deepEqual(
    beats.map((c) => [c.full, c.x]),
    [
      [markup(`${a69}\n\n${b69}`), `${a69} ${b69}`],
      [markup(`${a69}a\n\n${b69}`), `${a69}a ${b69}` + "…"],
    ],
  );

  // Nothing to import: the dialog stays open.
  await choose(app, fileIn(app, "vide.odt", odtOf([[1, ""], [0, ""], [0, "  "]])));
  d = await dialog(app);
  assert.equal(d.info, "vide.odt — 0 paragraphes · aucun style de titre détecté");
  assert.equal(d.preview, "→ 0 cartouche(s)");
  await app.driver.findElement(By.id("docImportBtn")).click();
  await flashIs(app, "rien à importer");
  assert.ok(await noBox(app));
  assert.equal(await shown(app), true);
  await app.screenshot("doc-import-empty-encre-fr");

  // Upper-case extension: still OpenDocument.
  await choose(app, fileIn(app, "roman.ODT", odtOf([[1, "Un"], [0, "texte"], [2, "Un bis"], [1, "Deux"]])));
  assert.equal((await dialog(app)).info, "roman.ODT — 4 paragraphes · titres : Titre 1 (2), Titre 2 (1)");
  await app.exec("document.getElementById('docModal').classList.remove('show')");

  // Unreadable files: an alert, no dialog, the project untouched.
  const kept = rows((await state(app)).beats);
  const locked = docxOf([["", "secret"]]);
  const central = locked.readUInt32LE(locked.length - 22 + 16);
  const second = central + 46 + "[Content_Types].xml".length;
  locked.writeUInt16LE(1, second + 8);
  const unreadable = [
    ["roman.doc", Buffer.from("\xd0\xcf\x11\xe0 un vieux fichier Word", "latin1"), "Import impossible : archive illisible"],
    ["vide.docx", Buffer.alloc(0), "Import impossible : archive illisible"],
    ["sans-document.docx", zipOf([["content.xml", "<x/>"]]), "Import impossible : entrée introuvable : word/document.xml"],
    ["chiffre.docx", locked, "Import impossible : document chiffré : enregistre-le sans mot de passe puis importe-le"],
  ];
  for (const [name, bytes, message] of unreadable) {
    await app.driver.findElement(By.id("impDoc")).sendKeys(fileIn(app, name, bytes));
    assert.equal(await answerBox(app), message, name);
    assert.equal(await shown(app), false, name);
  }
  assert.deepEqual(rows((await state(app)).beats), kept);
  await app.exec("tessaryn.setLang('en')");
  await app.driver.findElement(By.id("impDoc")).sendKeys(join(app.profile.root, "files", "roman.doc"));
  assert.equal(await answerBox(app), "Import failed: unreadable archive");
  await app.quit();
});

test("the dialog in English on a day palette", async () => {
  const store = workspace([HELD]);
  store["qelm:lang"] = "en";
  store["qelm:palette"] = "brume";
  const app = await start(profiles, store);
  await choose(app, fileIn(app, "novel.odt", odtOf([[2, "One"], [0, "text"], [2, "Two"], [1, "Part"]])));
  const d = await dialog(app);
  assert.equal(d.info, "novel.odt — 4 paragraphs · headings: Heading 1 (1), Heading 2 (2)");
  assert.deepEqual(d.split.map((o) => o[1]), ["Heading 1 — 1 card(s)", "Heading 2 — 2 card(s)", "Text marker (e.g. “Chapitre”)"]);
  assert.deepEqual(d.sections.map((o) => o[1]), ["None", "Heading 1"]);
  assert.equal(d.preview, "→ 2 card(s): One · Two");
  assert.equal(
    await app.exec("return document.querySelector('#docModal h2').textContent + ' | ' + document.getElementById('docImportBtn').textContent"),
    "📄 Import a document (.docx / .odt) | Import",
  );
  await app.screenshot("doc-import-brume-en");
  await pick(app, "docSplit", "marker");
  assert.equal((await dialog(app)).preview, "→ 1 card(s): Ouverture", "the opening cartouche keeps its stored French title");
  await app.screenshot("doc-import-marker-brume-en");
  assert.equal(
    await importNow(app, false),
    "Import 1 card(s)?\n\n⚠ Replaces the content of the current project (create an empty project first if needed).",
  );
  await app.quit();
});

test("real manuscripts, and books exported by the app come back as the same chapters", async () => {
  const cards = [
    { id: "r1", p: "I", t: "L'arrivée", full: "<p>Il <b>pleut</b> sur la ville.</p><p>Elle attend.</p>" },
    { id: "r2", p: "I", t: "Le départ", full: "Un matin.\n\nPuis le train." },
    { id: "r3", p: "II", t: "Épilogue", full: "<div>Fin.</div>" },
  ];
  const app = await start(profiles, workspace([{ name: "Aller-retour", file: "aller-retour.js", type: "livre", cards }]));
  const expected = [
    ["L'arrivée", "Il pleut sur la ville.\n\nElle attend."],
    ["Le départ", "Un matin.\n\nPuis le train."],
    ["Épilogue", "Fin."],
  ];
  await exportThrough(app, { format: "docx", author: "Moi" });
  await flashIs(app, "Word (.docx) exporté ✓ → dossier Téléchargements", 15000);
  await exportThrough(app, { format: "odt", author: "Moi" });
  await flashIs(app, "ODT exporté ✓ → dossier Téléchargements", 15000);
  const books = await awaitDownloads(app.profile, 2);
  assert.deepEqual(books, ["aller-retour.docx", "aller-retour.odt"]);
  // The same book as LibreOffice writes it, Heading 1 and all.
  const files = books.map((b) => join(app.profile.downloads, b));
  const office = officeBinary();
  if (office) {
    const out = join(app.profile.root, "lo");
    const lo = spawnSync(
      office,
      [`-env:UserInstallation=file://${join(app.profile.root, "lo-profile")}`, "--headless", "--norestore", "--convert-to", "docx:MS Word 2007 XML", "--outdir", out, files[1]],
      { timeout: scaled(300000) },
    );
    assert.equal(lo.status, 0, String(lo.stderr));
    files.push(join(out, "aller-retour.docx"));
  }
  for (const file of files) {
    await choose(app, file);
    const d = await dialog(app);
    assert.equal(d.chosen, "lvl:1", file);
    await importNow(app);
    await flashIs(app, "document importé ✓");
    const beats = (await state(app)).beats;
    // The title page comes back first: the book's title holding the author line.
    assert.deepEqual(
      beats.map((c) => [c.t, c.full]),
      [["Aller-retour", "Moi"], ...expected].map(([t, body]) => [t, markup(body)]),
      file,
    );
  }

  if (!existsSync(CORPUS)) {
    console.log("# shared corpus absent: real manuscripts not read");
    await app.quit();
    return;
  }
  // Word with six heading levels, and an outlined OpenDocument text.
  await choose(app, join(CORPUS, "docx/headers.docx"));
  let d = await dialog(app);
  assert.equal(
    d.info,
    "headers.docx — 13 paragraphes · titres : Titre 1 (2), Titre 2 (1), Titre 3 (1), Titre 4 (1), Titre 5 (1), Titre 6 (1)",
  );
  assert.equal(d.chosen, "lvl:1");
  await pick(app, "docSplit", "lvl:3");
  assert.deepEqual((await dialog(app)).sections.map((o) => o[1]), ["Aucune", "Titre 1", "Titre 2"]);
  await pick(app, "docSection", "2");
  assert.equal((await dialog(app)).preview, "→ 2 cartouche(s) : Ouverture · Third level");
  await importNow(app);
  await flashIs(app, "document importé ✓");
  assert.deepEqual(
    rows((await state(app)).beats).map((r) => r.slice(0, 2)),
    [
      ["I", "Ouverture"],
      ["Second Level", "Third level"],
    ],
  );

  await choose(app, join(CORPUS, "odt/headers.odt"));
  d = await dialog(app);
  assert.equal(d.info, "headers.odt — 5 paragraphes · titres : Titre 1 (2), Titre 2 (1)");
  assert.equal(d.preview, "→ 2 cartouche(s) : A header (Lv 1) · Back to Level 1");
  await importNow(app);
  await flashIs(app, "document importé ✓");
  assert.deepEqual(rows((await state(app)).beats), [
    ["I", "A header (Lv 1)", markup("A paragraph\n\nAnother header (Lv 2)\n\nAnother paragraph")],
    ["I", "Back to Level 1", ""],
  ]);

  // Style names in another language are body text: the marker is offered.
  await choose(app, join(CORPUS, "docx/i18n_blocks.docx"));
  d = await dialog(app);
  assert.match(d.info, /· aucun style de titre détecté$/);
  assert.equal(d.chosen, "marker");
  await app.quit();
});
