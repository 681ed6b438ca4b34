// The book export in the real app: the model the page builds (runs and
// blocks read by the engine's own parser), the dialog, and the files that
// land in the downloads folder, opened by epubcheck and LibreOffice.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";
import { cleanup, downloads, until } from "./harness.js";
import { By, answerBox, awaitDownloads, downloaded, flashIs, start, workspace } from "./workspace-helpers.js";
import { entriesOf, epubcheck, exportThrough, hasEpubcheck, hasOffice, officeBlocks } from "./book-helpers.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

const run = (t, b = false, i = false) => ({ t, b, i });
// The editor's three lines "Il **pleut** *fort*", an empty line, "Fin" (its
// line break closed, so the markup also stands in an EPUB as it is).
const RAIN = "Il <b>pleut</b> <i>fort</i><div><br/></div><div>Fin</div>";

test("cartouche text becomes paragraphs of bold and italic runs", async () => {
  const app = await start(profiles, workspace([{ name: "Roman", file: "roman.js", type: "livre" }]));
  const cases = [
    ["three editor lines, the empty one dropped", RAIN, [[run("Il "), run("pleut", true), run(" "), run("fort", false, true)], [run("Fin")]]],
    ["plain text: a paragraph per run of line feeds", "Un.\n\n\nDeux.\nTrois", [[run("Un.")], [run("Deux.")], [run("Trois")]]],
    ["bold inside italic carries both", "<i>a <b>b</b></i> c", [[run("a ", false, true), run("b", true, true), run(" c")]]],
    ["strong and em", "<strong>S</strong><em>E</em>", [[run("S", true), run("E", false, true)]]],
    [
      "highlights, underlining, lists and headings only pass their text",
      '<span style="background-color: rgb(157, 194, 58);">vert</span> <u>sous</u><ul><li>un</li><li>deux</li></ul><h2>Titre</h2>',
      [[run("vert"), run(" "), run("sous"), run("un"), run("deux"), run("Titre")]],
    ],
    ["only the outer runs are trimmed", "<p> <b> mot</b> </p>", [[run(" mot", true)]]],
    ["no-break spaces become spaces", "Quoi&nbsp;? Oui\u00a0!", [[run("Quoi ? Oui !")]]],
    ["every white space of the set", "<p>a\u2003\u2028b\u3000\ufeff\u202fc\t\nd</p>", [[run("a b c d")]]],
    ["line feeds inside markup are spaces", "<p>un\ndeux</p>", [[run("un deux")]]],
    ["p, div and br close paragraphs", "<p>un</p>deux<br>trois<div>quatre</div>", [[run("un")], [run("deux")], [run("trois")], [run("quatre")]]],
    ["flags end with their element", "<b>x</b>y", [[run("x", true), run("y")]]],
    ["comments are ignored", "a<!-- caché -->b", [[run("a"), run("b")]]],
    ["entities are decoded", "<p>&lt;3 &amp; co</p>", [[run("<3 & co")]]],
    ["typed blocks are paragraphs", '<div class="el-scene">INT. NUIT</div><div class="el-action">Il entre.</div>', [[run("INT. NUIT")], [run("Il entre.")]]],
    ["characters XML forbids are dropped", "a\u0001b\u000bc", [[run("ab c")]]],
    ["nothing to say", "<div><br></div><p> </p>", []],
    ["empty", "", []],
  ];
  const got = await app.exec(
    "return arguments[0].map((full) => tessaryn.book._htmlRuns(full))",
    cases.map((c) => c[1]),
  );
  cases.forEach(([what, , expected], k) => assert.deepEqual(got[k], expected, what));
  assert.deepEqual(await app.exec("return [tessaryn.book._htmlRuns(null), tessaryn.book._htmlRuns(undefined)]"), [[], []]);
  await app.quit();
});

test("book blocks and EPUB chapters in both chapter modes", async () => {
  const cards = [
    // "a" and "c" stored plain by an older version: opened as the editor's lines.
    { id: "a", p: "I", t: "Un", full: "a" },
    { id: "b", p: "I", t: "", full: "" },
    { id: "c", p: "II", t: "Deux & <co>", full: "<b>b</b>" },
    { id: "d", p: "I", t: 'L\'été "cité"', full: "c" },
  ];
  const app = await start(profiles, workspace([{ name: "Pièce", file: "piece.js", type: "theatre", cards }]));
  const got = await app.exec(`
    const b = tessaryn.book, cards = tessaryn.ws.beats;
    const fmt = (full) => "<p>" + full + "</p>\\n";
    return {
      card: b.bookBlocks("T", "A", "card", cards),
      section: b.bookBlocks("T", "A", "section", cards),
      none: b.bookBlocks("T", "A", "section", []),
      noneCard: b.bookBlocks("T", "A", "card", []),
      chCard: b.bookChapters("card", fmt, cards),
      chSection: b.bookChapters("section", fmt, cards),
      chNone: [b.bookChapters("card", fmt, []), b.bookChapters("section", fmt, [])],
    };`);
  const head = [
    { t: "title", x: "T" },
    { t: "author", x: "A" },
  ];
  const p = (...runs) => ({ t: "p", runs });
  assert.deepEqual(got.card, [
    ...head,
    { t: "h1", x: "Un" },
    p(run("a")),
    { t: "h1", x: "" },
    { t: "h1", x: "Deux & <co>" },
    p(run("b", true)),
    { t: "h1", x: 'L\'été "cité"' },
    p(run("c")),
  ]);
  assert.deepEqual(got.section, [
    ...head,
    { t: "h1", x: "Acte I" },
    { t: "h2", x: "Un" },
    p(run("a")),
    { t: "h2", x: "" },
    { t: "h2", x: 'L\'été "cité"' },
    p(run("c")),
    { t: "h1", x: "Acte II" },
    { t: "h2", x: "Deux & <co>" },
    p(run("b", true)),
  ]);
  assert.deepEqual(got.none, [...head, { t: "h1", x: "Acte I" }], "no cartouche: the single section I");
  assert.deepEqual(got.noneCard, head);

  // The section label comes with each change of section, again when one comes back.
  assert.deepEqual(got.chCard, [
    { title: "Un", xhtml: '<p class="sec">Acte I</p>\n<h1>Un</h1>\n<p><div>a</div></p>\n' },
    { title: "", xhtml: "<h1></h1>\n<p></p>\n" },
    { title: "Deux & <co>", xhtml: '<p class="sec">Acte II</p>\n<h1>Deux &amp; &lt;co&gt;</h1>\n<p><b>b</b></p>\n' },
    { title: 'L\'été "cité"', xhtml: '<p class="sec">Acte I</p>\n<h1>L\'été &quot;cité&quot;</h1>\n<p><div>c</div></p>\n' },
  ]);
  assert.deepEqual(got.chSection, [
    {
      title: "Acte I",
      xhtml: "<h1>Acte I</h1>\n<h2>Un</h2>\n<p><div>a</div></p>\n\n<h2></h2>\n<p></p>\n\n<h2>L'été &quot;cité&quot;</h2>\n<p><div>c</div></p>\n",
    },
    { title: "Acte II", xhtml: "<h1>Acte II</h1>\n<h2>Deux &amp; &lt;co&gt;</h2>\n<p><b>b</b></p>\n" },
  ]);
  assert.deepEqual(got.chNone, [[], [{ title: "Acte I", xhtml: "<h1>Acte I</h1>\n" }]]);
  await app.quit();
});

test("the dialog: title from the project each time, author kept, button named for the format", async () => {
  const store = workspace([{ name: "L'Été meurtrier", file: "l-ete-meurtrier.js", type: "livre" }]);
  store["qelm:pseudo"] = "  Jeanne Plume ";
  const app = await start(profiles, store);
  const field = (id) => app.exec(`return document.getElementById('${id}').value`);
  const button = () => app.exec("return document.getElementById('exBtn').textContent");
  const click = (css) => app.driver.findElement(By.css(css)).click();

  await click("#exportBtn");
  assert.equal(await field("exTitle"), "L'Été meurtrier");
  assert.equal(await field("exAuthor"), "Jeanne Plume", "the pen name, trimmed");
  assert.equal(await button(), "Générer l'EPUB");
  await app.screenshot("export-dialog-encre-fr");

  await click('input[name="exFmt"][value="docx"]');
  assert.equal(await button(), "Générer le Word");
  await click('input[name="exFmt"][value="odt"]');
  assert.equal(await button(), "Générer l'ODT");
  await click('input[name="exFmt"][value="epub"]');
  assert.equal(await button(), "Générer l'EPUB");

  // Typed over, closed by the cross, opened again.
  for (const [id, text] of [["exTitle", "Autre titre"], ["exAuthor", "Moi"]]) {
    const input = await app.driver.findElement(By.id(id));
    await input.clear();
    await input.sendKeys(text);
  }
  await click('input[name="exChap"][value="section"]');
  await click("#exportModal .x");
  assert.equal(await app.exec("return document.getElementById('exportModal').classList.contains('show')"), false);
  await click("#exportBtn");
  assert.equal(await field("exTitle"), "L'Été meurtrier", "the project name again");
  assert.equal(await field("exAuthor"), "Moi", "the author typed in this run stays");
  assert.equal(await app.exec("return document.querySelector('input[name=exChap]:checked').value"), "section");
  // The backdrop closes it too.
  await app.exec("document.getElementById('exportModal').click()");
  assert.equal(await app.exec("return document.getElementById('exportModal').classList.contains('show')"), false);

  // In English, on a day palette.
  await app.exec("tessaryn.setLang('en'); document.body.className = document.body.className.replace(/pal-\\S+/, '') + ' pal-papier'");
  await click("#exportBtn");
  const shown = await app.exec(`const m = document.getElementById('exportModal');
    return [m.querySelector('h2').textContent, document.getElementById('exBtn').textContent,
            document.getElementById('exAuthor').placeholder, m.innerText]`);
  assert.equal(shown[0], "📖 Export the book (KDP)");
  assert.equal(shown[1], "Generate EPUB");
  assert.equal(shown[2], "Pen name");
  assert.match(shown[3], /One section = one chapter \(cards in sequence\)/);
  await click('input[name="exFmt"][value="docx"]');
  assert.equal(await button(), "Generate Word");
  await app.screenshot("export-dialog-papier-en");
  assert.deepEqual(downloads(app.profile), [], "opening and closing exports nothing");

  // A long task shows a sign once it has lasted a moment, until the last one ends.
  const sign = () => app.exec("const s = document.getElementById('workingSign'); return s && !s.hidden ? s.textContent : null");
  await app.exec("window.__ends = [tessaryn.book.working('génération du livre…'), tessaryn.book.working('lecture du document…')]");
  assert.equal(await sign(), null, "nothing for a quick task");
  assert.equal(await until(sign, "no working sign"), "reading the document…");
  await app.exec("window.__ends[1]()");
  assert.equal(await sign(), "writing the book…");
  assert.equal(await app.exec("return document.body.classList.contains('working')"), true);
  await app.screenshot("working-sign-papier-en");
  await app.exec("window.__ends[0](); window.__ends[0]()");
  assert.equal(await sign(), null);
  assert.equal(await app.exec("return document.body.classList.contains('working')"), false);
  await app.quit();
});

const NOVEL = [
  { id: "c1", p: "Première partie", t: 'L\'orage & <la> "pluie"', s: "[ÉCRIT]", full: RAIN },
  { id: "c2", p: "Première partie", t: "", full: "<p>Sans titre.</p>" },
  { id: "c3", p: "Deuxième partie", t: "Doublon", full: "<p>Un.</p>" },
  { id: "c4", p: "Deuxième partie", t: "Doublon\u0001", full: "<p>Deux\u0001 \u000bmots</p>" },
  { id: "c5", p: "Première partie", t: "Retour", full: "<p>La section revient.</p>" },
  {
    id: "c6",
    p: "Deuxième partie",
    t: "Écritures",
    full: "<p>نص <b>عريض</b> و<i>مائل</i></p><p>日本 <b>太字</b> <i>斜体</i></p><p>हिन्दी <b>मोटा</b></p>",
  },
];
const SCRIPT = [
  {
    id: "s1",
    p: "I",
    t: "Ouverture",
    full: '<div class="el-scene">INT. CUISINE – NUIT</div><div class="el-action">Marie entre.</div><div class="el-character">MARIE</div><div class="el-dialog">Tu es là ?</div>',
  },
];
const AUTHOR = 'Jean & "Jo" <Plume>';
const DONE = {
  epub: "EPUB exporté ✓ → dossier Téléchargements",
  docx: "Word (.docx) exporté ✓ → dossier Téléchargements",
  odt: "ODT exporté ✓ → dossier Téléchargements",
};
const sha = (buffer) => createHash("sha256").update(buffer).digest("hex");

test("EPUB, Word and ODT books in both chapter modes land in Downloads and open in real readers", async () => {
  const app = await start(
    profiles,
    workspace([
      { name: "L'Été meurtrier", file: "l-ete-meurtrier.js", type: "livre", cards: NOVEL },
      { name: "Scénario", file: "scenario.js", type: "scenario", cards: SCRIPT },
    ]),
  );
  const made = [];
  const exportAs = async (format, mode, extra = {}) => {
    const before = downloads(app.profile).length;
    await exportThrough(app, { format, mode, author: AUTHOR, ...extra });
    await flashIs(app, DONE[format], 15000);
    const names = await awaitDownloads(app.profile, before + 1);
    const name = names.find((n) => !made.includes(n));
    made.push(name);
    return name;
  };

  const books = {};
  for (const format of ["epub", "docx", "odt"]) for (const mode of ["card", "section"]) books[`${format}-${mode}`] = await exportAs(format, mode);
  assert.deepEqual(books, {
    "epub-card": "l-ete-meurtrier.epub",
    "epub-section": "l-ete-meurtrier (2).epub",
    "docx-card": "l-ete-meurtrier.docx",
    "docx-section": "l-ete-meurtrier (2).docx",
    "odt-card": "l-ete-meurtrier.odt",
    "odt-section": "l-ete-meurtrier (2).odt",
  });
  assert.equal(await app.exec("return document.getElementById('workingSign')?.hidden ?? true"), true, "the working sign is gone");

  // The EPUB's chapters: one per cartouche with distinct files, or one per section.
  const epub = (name) => new Map(entriesOf(downloaded(app.profile, name)).map(([n, d]) => [n, d.toString("utf8")]));
  const card = epub(books["epub-card"]);
  assert.deepEqual(
    [...card.keys()].filter((n) => /^OEBPS\/c\d/.test(n)),
    ["OEBPS/c0-l-orage-la-pluie.xhtml", "OEBPS/c1-livre.xhtml", "OEBPS/c2-doublon.xhtml", "OEBPS/c3-doublon.xhtml", "OEBPS/c4-retour.xhtml", "OEBPS/c5-ecritures.xhtml"],
  );
  assert.match(card.get("OEBPS/c0-l-orage-la-pluie.xhtml"), /<p class="sec">Chapitre Première partie<\/p>\n<h1>L'orage &amp; &lt;la&gt; &quot;pluie&quot;<\/h1>/);
  assert.match(card.get("OEBPS/c4-retour.xhtml"), /<p class="sec">Chapitre Première partie<\/p>/, "a section that comes back is labelled again");
  assert.doesNotMatch(card.get("OEBPS/c3-doublon.xhtml"), /class="sec"|\u0001|\u000b/);
  assert.match(card.get("OEBPS/content.opf"), /<dc:creator>Jean &amp; &quot;Jo&quot; &lt;Plume&gt;<\/dc:creator>/);
  const section = epub(books["epub-section"]);
  assert.deepEqual(
    [...section.keys()].filter((n) => /^OEBPS\/c\d/.test(n)),
    ["OEBPS/c0-chapitre-premiere-partie.xhtml", "OEBPS/c1-chapitre-deuxieme-partie.xhtml"],
  );

  // Never over an earlier export: the first file is as it was.
  const first = sha(downloaded(app.profile, books["epub-card"]));

  // Names: accents folded, letters that do not fold dropped, none left gives "livre";
  // a very long title still exports, under a name the file system takes.
  const named = [];
  for (const title of ["Cœur", "Война и мир", "Très long ".repeat(30).trim()]) named.push(await exportAs("epub", "card", { title }));
  assert.equal(named[0], "c-ur.epub");
  assert.equal(named[1], "livre.epub");
  assert.match(named[2], /^tres-long-tres-long.*\.epub$/);
  assert.ok(Buffer.byteLength(named[2]) <= 255, named[2]);
  assert.equal(sha(downloaded(app.profile, books["epub-card"])), first);

  // A screenplay keeps its typed paragraphs.
  await app.exec(`const s = document.getElementById('projSel'); s.value = 'scenario.js'; s.dispatchEvent(new Event('change'))`);
  books.script = await exportAs("docx", "card", { title: "Scénario" });
  books.scriptEpub = await exportAs("epub", "card", { title: "Scénario" });
  assert.equal(books.script, "scenario.docx");
  assert.match(epub(books.scriptEpub).get("OEBPS/c0-ouverture.xhtml"), /el-scene[^]*INT\. CUISINE – NUIT[^]*el-dialog/);

  // No cartouche: nothing in card mode; in section mode, the "Chapitre I" book.
  await app.exec(`const s = document.getElementById('projSel'); s.value = 'l-ete-meurtrier.js'; s.dispatchEvent(new Event('change'))`);
  await app.exec("tessaryn.ws.beats.splice(0)");
  const count = downloads(app.profile).length;
  await exportThrough(app, { format: "epub", mode: "card" });
  await flashIs(app, "rien à exporter");
  assert.equal(downloads(app.profile).length, count, "nothing written");
  books.empty = await exportAs("epub", "section", { title: "Vide" });
  assert.deepEqual(
    [...epub(books.empty).entries()].filter(([n]) => /^OEBPS\/c\d/.test(n)).map(([n, x]) => [n, x.match(/<body>(.*)<\/body>/s)[1]]),
    [["OEBPS/c0-chapitre-i.xhtml", "<h1>Chapitre I</h1>\n"]],
  );
  books.emptyDocx = await exportAs("docx", "card", { title: "Vide" });
  await app.quit();

  const at = (name) => join(app.profile.downloads, name);
  if (hasEpubcheck()) {
    const names = [books["epub-card"], books["epub-section"], books.empty];
    const verdicts = await epubcheck(names.map(at));
    verdicts.forEach((v, k) => assert.ok(v.clean, `${names[k]}: ${v.problems.join("\n")}`));
  } else console.log("# epubcheck is not installed: EPUBs not checked");
  if (!hasOffice()) {
    console.log("# LibreOffice is not installed: Word and ODT books not checked");
    return;
  }
  const office = [books["docx-card"], books["docx-section"], books["odt-card"], books["odt-section"], books.script, books.emptyDocx];
  // LibreOffice names its output after the file: give each a name of its own.
  const copies = office.map((name, k) => {
    const copy = join(app.profile.root, `book${k}.${name.split(".").pop()}`);
    writeFileSync(copy, downloaded(app.profile, name));
    return copy;
  });
  const seen = officeBlocks(copies);
  const view = (k) => seen[`book${k}.${office[k].split(".").pop()}`];
  const styleOf = (blocks, word) => {
    for (const b of blocks) for (const [t, bold, italic] of b.pieces) if (t.includes(word)) return [bold, italic];
    return null;
  };
  for (const k of [0, 2]) {
    const blocks = view(k);
    const what = office[k];
    assert.deepEqual(
      blocks.map((b) => b.text),
      [
        "L'Été meurtrier",
        AUTHOR,
        'L\'orage & <la> "pluie"',
        "Il pleut fort",
        "Fin",
        "",
        "Sans titre.",
        "Doublon",
        "Un.",
        "Doublon",
        "Deux mots",
        "Retour",
        "La section revient.",
        "Écritures",
        "نص عريض ومائل",
        "日本 太字 斜体",
        "हिन्दी मोटा",
      ],
      what,
    );
    const chapters = blocks.filter((b) => b.pageBreak).map((b) => b.text);
    assert.deepEqual(chapters, ['L\'orage & <la> "pluie"', "", "Doublon", "Doublon", "Retour", "Écritures"], `${what}: every chapter on a new page`);
    for (const [word, style] of [
      ["pleut", [true, false]],
      ["fort", [false, true]],
      ["عريض", [true, false]],
      ["مائل", [false, true]],
      ["太字", [true, false]],
      ["斜体", [false, true]],
      ["मोटा", [true, false]],
    ])
      assert.deepEqual(styleOf(blocks, word), style, `${what}: ${word}`);
  }
  for (const k of [1, 3]) {
    const blocks = view(k);
    assert.deepEqual(
      blocks.filter((b) => b.pageBreak).map((b) => b.text),
      ["Chapitre Première partie", "Chapitre Deuxième partie"],
      `${office[k]}: a chapter per section`,
    );
    assert.ok(blocks.some((b) => b.text === "Retour" && !b.pageBreak), `${office[k]}: cartouche titles inside`);
  }
  assert.deepEqual(
    view(4).map((b) => b.text),
    ["Scénario", AUTHOR, "Ouverture", "INT. CUISINE – NUIT", "Marie entre.", "MARIE", "Tu es là ?"],
  );
  assert.deepEqual(
    view(5).map((b) => b.text),
    ["Vide", AUTHOR],
  );
});

test("a book that cannot be written is told by an alert, never as a success", async () => {
  const app = await start(profiles, workspace([{ name: "Roman", file: "roman.js", type: "livre", cards: NOVEL.slice(0, 2) }]));
  // The downloads folder is a file: nothing can be written there, even by root.
  writeFileSync(app.profile.downloads, "pas un dossier");
  for (const format of ["epub", "odt"]) {
    await exportThrough(app, { format });
    const text = await answerBox(app);
    assert.match(text, /^⚠ Export du livre impossible : impossible d'écrire/, text);
    assert.notEqual(await app.exec("return document.getElementById('save').textContent"), DONE[format]);
  }
  await until(() => app.exec("return document.getElementById('workingSign')?.hidden ?? true"), "the working sign stays");

  await app.exec("tessaryn.setLang('en')");
  await exportThrough(app, { format: "docx" });
  assert.match(await answerBox(app), /^⚠ The book could not be exported: /);
  await app.quit();
});
