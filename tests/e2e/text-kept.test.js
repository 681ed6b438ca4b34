// An author's "<", ">" and "&" are characters wherever a text comes in: a
// manuscript, a project file, a paste, a project stored by an older version.
// They stay characters through typing, a restart, the books and an import
// of those books.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";
import { cleanup, until } from "./harness.js";
import { By, Key, answerBox, awaitDownloads, chooseJson, downloaded, flashIs, start, stored, workspace } from "./workspace-helpers.js";
import { docxOf, entriesOf, exportThrough } from "./book-helpers.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

// Each a cartouche's whole text; one line each.
const TEXTS = [
  "Il dit <<Bonjour>> puis tapa <Entrée> ; si a<b alors c.",
  "<b>gras</b> écrit en toutes lettres",
  "si a<b alors c & d>e",
  "&amp; écrit tel quel, et &lt;i&gt; aussi",
];
const words = (text) => text.trim().split(/\s+/).length;
const charRefs = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
// The text of one line as the editor stores it.
const line = (text) => `<div>${charRefs(text)}</div>`;

const ROMAN = { name: "Roman", file: "roman.js", type: "livre" };

function fileIn(app, name, bytes) {
  const dir = join(app.profile.root, "files");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, name), bytes);
  return join(dir, name);
}

async function clickCard(app, i) {
  await app.driver.findElement(By.css(`#list .card[data-i="${i}"] .card-head`)).click();
  await until(() => app.exec("return tessaryn.ws.sel === arguments[0] && !!document.getElementById('e_full')", i), `card ${i} not open`);
}

// What the editor shows of card `i`: its text and its word count.
async function shown(app, i) {
  await clickCard(app, i);
  return app.exec("return [document.getElementById('e_full').innerText.replace(/\\n$/, ''), document.getElementById('e_wc').textContent]");
}

async function importDoc(app, path) {
  await app.driver.findElement(By.id("impDoc")).sendKeys(path);
  await until(() => app.exec("return document.getElementById('docModal').classList.contains('show')"), "no import dialog", 15000);
  await app.exec("document.getElementById('save').textContent = ''");
  await app.driver.findElement(By.id("docImportBtn")).click();
  await answerBox(app, true);
  await flashIs(app, "document importé ✓");
}

async function pasteInto(app, i, text) {
  await clickCard(app, i);
  await app.exec(
    `const a = document.getElementById('e_full'); a.focus();
     const dt = new DataTransfer();
     dt.setData('text/html', '<b>collé</b>');
     dt.setData('text/plain', arguments[0]);
     a.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));`,
    text,
  );
}

// What card k shows and stores once `tail` is typed at its end: the text as written.
const asWritten = (text) => (tail) => [text + tail, line(text + tail)];
const WRITTEN = TEXTS.map(asWritten);
// A project file's text holding a tag the editor writes is read as markup
// (a plain text of an older version cannot be told from a rich one then).
const FROM_FILE = WRITTEN.map((each, k) =>
  k === 1 ? (tail) => ["gras écrit en toutes lettres" + tail, "<b>gras</b> écrit en toutes lettres" + tail] : each,
);

// The ways a text comes in: [name, bring TEXTS[k] into card k of the
// current project, what each card then holds, whether its versions are the texts].
const PATHS = [
  [
    "a manuscript (DOCX)",
    async (app) => {
      const paragraphs = TEXTS.flatMap((text, k) => [["Heading1", `Texte ${k}`], ["", text]]);
      await importDoc(app, fileIn(app, "manuscrit.docx", docxOf(paragraphs)));
    },
    WRITTEN,
    true,
  ],
  [
    "a project file holding plain texts",
    async (app) => {
      const cards = TEXTS.map((text, k) => ({ id: `j${k}`, t: `Texte ${k}`, full: text, hist: [{ ts: 1, full: text }] }));
      await chooseJson(app, fileIn(app, "roman.json", JSON.stringify({ title: "Roman", type: "livre", cards })));
      await flashIs(app, "projet importé ✓");
    },
    FROM_FILE,
    true,
  ],
  [
    "a paste",
    async (app) => {
      const cards = TEXTS.map((_, k) => ({ id: `p${k}`, t: `Texte ${k}` }));
      await chooseJson(app, fileIn(app, "vide.json", JSON.stringify({ title: "Roman", type: "livre", cards })));
      await flashIs(app, "projet importé ✓");
      for (const [k, text] of TEXTS.entries()) await pasteInto(app, k, text);
    },
    WRITTEN,
    false, // versions come from leaving a card, as for any text typed
  ],
];

// Card k shows and stores what `holds[k]` says, its words counted.
async function holdsTexts(app, label, holds, tail = "") {
  for (const [k, each] of holds.entries()) {
    const [text] = each(tail);
    assert.deepEqual(await shown(app, k), [text, `· ${words(text)} mots`], `${label}: card ${k} shown`);
  }
  const cards = JSON.parse((await stored(app))["qelm:ovr:roman.js"]);
  assert.deepEqual(
    cards.map((c) => c.full),
    holds.map((each) => each(tail)[1]),
    `${label}: stored`,
  );
  return cards;
}

// The paragraphs of a book's text parts, decoded.
function bookParagraphs(zip, format) {
  const decode = (s) =>
    s.replace(/<[^>]*>/g, "").replace(/&(lt|gt|quot|apos|amp);/g, (_, n) => ({ lt: "<", gt: ">", quot: '"', apos: "'", amp: "&" })[n]);
  const parts = entriesOf(zip).map(([name, data]) => [name, data.toString("utf8")]);
  if (format === "docx") {
    const xml = parts.find(([n]) => n === "word/document.xml")[1];
    return [...xml.matchAll(/<w:p[ >][\s\S]*?<\/w:p>/g)].map((p) => decode([...p[0].matchAll(/<w:t[^>]*>([^<]*)<\/w:t>/g)].map((t) => t[1]).join("")));
  }
  if (format === "odt") {
    const xml = parts.find(([n]) => n === "content.xml")[1];
    return [...xml.matchAll(/<text:[ph][ >][\s\S]*?<\/text:[ph]>/g)].map((p) => decode(p[0]));
  }
  return parts.filter(([n]) => n.endsWith(".xhtml")).flatMap(([, xhtml]) => [...xhtml.matchAll(/<p[ >][\s\S]*?<\/p>/g)].map((p) => decode(p[0])));
}

test("texts from every way in are shown and kept as written, through typing, a restart, the books and their import", async () => {
  const app = await start(profiles, workspace([{ ...ROMAN, cards: [{ id: "c0", t: "Vide" }] }]));
  for (const [path, bringIn, holds, versions] of PATHS) {
    await bringIn(app);
    const cards = await holdsTexts(app, path, holds);
    if (versions) assert.deepEqual(cards.map((c) => c.hist.map((v) => v.full)), holds.map((each) => [each("")[1]]), `${path}: versions`);
    // One keystroke stores the area's markup: the words are all still there.
    for (const k of TEXTS.keys()) {
      await clickCard(app, k);
      await app.driver.findElement(By.id("e_full")).click();
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).sendKeys("!").perform();
    }
    await holdsTexts(app, `${path}, typed`, holds, "!");
  }

  await app.restart();
  await holdsTexts(app, "after a restart", WRITTEN, "!");

  const DONE = {
    epub: "EPUB exporté ✓ → dossier Téléchargements",
    docx: "Word (.docx) exporté ✓ → dossier Téléchargements",
    odt: "ODT exporté ✓ → dossier Téléchargements",
  };
  const books = {};
  for (const format of ["epub", "docx", "odt"]) {
    await exportThrough(app, { format, author: "Moi" });
    await flashIs(app, DONE[format], 15000);
    books[format] = (await awaitDownloads(app.profile, Object.keys(books).length + 1)).find((n) => n.endsWith("." + format));
    const paragraphs = bookParagraphs(downloaded(app.profile, books[format]), format);
    for (const text of TEXTS) assert.ok(paragraphs.includes(text + "!"), `${format}: ${text}! in ${JSON.stringify(paragraphs)}`);
  }
  for (const format of ["docx", "odt"]) {
    await importDoc(app, join(app.profile.downloads, books[format]));
    const titles = await app.exec("return tessaryn.ws.beats.map((c) => c.t)");
    assert.deepEqual(titles.slice(1), TEXTS.map((_, k) => `Texte ${k}`), `${format}: the chapters`);
    for (const [k, text] of TEXTS.entries()) {
      assert.deepEqual(await shown(app, k + 1), [text + "!", `· ${words(text + "!")} mots`], `${format} imported: card ${k}`);
    }
  }
  await app.quit();
});

test("a project stored with plain texts opens with every character; rich texts are left as they were", async () => {
  const plain = "si a<b alors c\n\nIl dit <<Bonjour>> & <Entrée>";
  const rich = "<div>Un <b>gras</b> &amp; &lt;b&gt;</div><div><br></div><div>deux</div>";
  const typed = '<div class="el-character">MARIE</div><div class="el-dialog">si a&lt;b alors</div>';
  const old = [
    { id: "o1", p: "I", t: "Ancien", r: "", s: "[ÉCRIT]", x: "", full: plain, hist: [{ ts: 2, full: plain }, { ts: 1, full: "a<b" }] },
    { id: "o2", p: "I", t: "Riche", r: "", s: "[ÉCRIT]", x: "", full: rich, hist: [{ ts: 1, full: rich }] },
  ];
  const play = [
    { id: "t1", p: "I", t: "Scène", r: "", s: "[ÉCRIT]", x: "", full: "MARIE: si a<b alors c", hist: [] },
    { id: "t2", p: "I", t: "Typée", r: "", s: "[ÉCRIT]", x: "", full: typed, hist: [] },
  ];
  const app = await start(
    profiles,
    workspace([
      { ...ROMAN, cards: old },
      { name: "Pièce", file: "piece.js", type: "theatre", cards: play },
    ]),
  );
  const markup = "<div>si a&lt;b alors c</div><div><br></div><div>Il dit &lt;&lt;Bonjour&gt;&gt; &amp; &lt;Entrée&gt;</div>";
  const words0 = "si a<b alors c\n\nIl dit <<Bonjour>> & <Entrée>";
  assert.deepEqual(await shown(app, 1), ["Un gras & <b>\n\ndeux", "· 5 mots"]);
  assert.equal(await app.exec("return document.querySelector('#e_full b')?.textContent"), "gras");
  assert.deepEqual(await shown(app, 0), [words0, "· 9 mots"]);
  // The versions, read when the history opens: equal to the text, no version is added.
  await app.driver.findElement(By.id("e_histBtn")).click();
  await until(() => app.exec("return !!document.querySelector('.hv-rich')"), "no history");
  assert.deepEqual(
    await app.exec("return [document.querySelector('.hv-rich').innerText.replace(/\\n$/, ''), [...document.querySelectorAll('.hl-prev')].map((n) => n.textContent)]"),
    [words0, ["a<b…", "si a<b alors c Il dit <<Bonjour>> & <Entrée>…"]],
  );
  await app.driver.findElement(By.css(".hl-close")).click();
  await until(() => app.exec("return tessaryn.ws.histCard === null && !!document.getElementById('e_full')"), "history still open");
  const read = await app.exec("return tessaryn.ensureVersions(tessaryn.ws.beats).then(() => tessaryn.ws.beats.map((c) => c.hist.map((v) => v.full)))");
  assert.deepEqual(read, [[markup, "<div>a&lt;b</div>"], [rich]]);

  // Stored converted with the next save; the rich card exactly as it was.
  await clickCard(app, 0);
  await app.driver.findElement(By.id("e_full")).click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).sendKeys("!").perform();
  const cards = JSON.parse((await stored(app))["qelm:ovr:roman.js"]);
  assert.equal(cards[0].full, markup.replace(/<\/div>$/, "!</div>"));
  assert.deepEqual(cards[0].hist.map((v) => v.full), [markup, "<div>a&lt;b</div>"]);
  assert.deepEqual(cards[1], old[1]);

  await app.restart();
  assert.deepEqual(await shown(app, 0), [words0 + "!", "· 9 mots"]);

  // A play stored plain opens as typed blocks holding every character.
  await app.exec(`const s = document.getElementById('projSel'); s.value = 'piece.js'; s.dispatchEvent(new Event('change'))`);
  await until(() => app.exec("return tessaryn.ws.PROJ_FILE === 'piece.js'"), "project not switched");
  await clickCard(app, 0);
  assert.deepEqual(
    await app.exec("return [...document.querySelectorAll('#e_full > div')].map((d) => [d.className, d.textContent])"),
    [
      ["el-character", "MARIE"],
      ["el-dialog", "si a<b alors c"],
    ],
  );
  await clickCard(app, 1);
  assert.equal(await app.exec("return document.getElementById('e_full').innerHTML"), typed);
  await app.quit();
});
