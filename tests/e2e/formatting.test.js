// The formatting engines in the app's own engine, and the formatted preview
// of a prose, a screenplay and a play cartouche. One app, three projects.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { cleanup, readStore, until } from "./harness.js";
import { By, clickCard, start } from "./desk-helpers.js";
import { LINES, SEEDS, SPEAKERS } from "../ui/script-lines.js";

const profiles = [];
let app;

const PROJECTS = [
  { name: "Roman", file: "roman.js", type: "livre" },
  { name: "Film", file: "film.js", type: "scenario" },
  { name: "Pièce", file: "piece.js", type: "theatre" },
];
const card = (t, full) => ({ id: "c_" + t.length + full.length, p: "I", t, s: "[ESQUISSÉ]", x: "", full });
const CARDS = {
  "roman.js": [card('<b>Un & "deux"</b>', "<div>Un <b>gras</b> et <i>penché</i></div><div><br></div><div>Deux &amp; trois</div>")],
  "film.js": [card("Gare", "INT. GARE – JOUR\nLa foule.\nPAUL (off)\n(bas)\nOn y va.\nCOUPE :")],
  "piece.js": [
    card(
      "Acte I",
      '<div class="el-character">HAMLET</div><div class="el-dialog">Être<br>ou ne pas être.</div><div class="el-dida">(Il sort.)</div><div class="el-action">Fermer</div>',
    ),
  ],
};

before(async () => {
  const store = { "qelm:idx": JSON.stringify(PROJECTS), "qelm:cur": "roman.js" };
  for (const [file, cards] of Object.entries(CARDS)) store[`qelm:ovr:${file}`] = JSON.stringify(cards);
  app = await start(profiles, store);
});
after(async () => {
  await app?.quit();
  profiles.forEach(cleanup);
});

async function switchTo(file) {
  await app.exec(`const s = document.getElementById('projSel'); s.value = arguments[0]; s.dispatchEvent(new Event('change'))`, file);
  await until(() => app.exec("return tessaryn.ws.PROJ_FILE === arguments[0]", file), "project not switched");
}

test("the classifier and the seeding in the page give the table's answers", async () => {
  const got = await app.exec(
    `const f = tessaryn.formatting;
     const flags = (l) => [f._isScene(l) && "S", f._isTrans(l) && "T", f._isParen(l) && "P", f._isChar(l) && "C"].filter(Boolean).join("");
     return {
       lines: arguments[0].map(([l]) => [flags(l), f.seedBlocks(l, "scenario")[0].type]),
       speakers: arguments[1].map(([l]) => f._speaker(l)),
       seeds: arguments[2].map(([type, text]) => f.seedBlocks(text, type).map((b) => [b.type, b.text])),
     }`,
    LINES,
    SPEAKERS,
    SEEDS,
  );
  assert.deepEqual(got.lines, LINES.map(([, fl, type]) => [fl, type]));
  assert.deepEqual(got.speakers, SPEAKERS.map(([, name, speech]) => (name === null ? null : { name, speech })));
  assert.deepEqual(got.seeds, SEEDS.map(([, , blocks]) => blocks));
});

test("prose bodies from real markup: one paragraph per line, formatting dropped, text escaped", async () => {
  const cases = [
    ["<div>Un <b>gras</b> et <i>penché</i></div><div><br></div><div>Deux</div>", "<p>Un gras et penché</p>\n<p>Deux</p>"],
    ["Un<div>deux</div><div>trois</div>", "<p>Un</p>\n<p>deux</p>\n<p>trois</p>"],
    ["a &amp; b &lt; c<br>d&nbsp;e", "<p>a &amp; b &lt; c</p>\n<p>d e</p>"],
    ['<span style="background-color: rgba(157, 194, 58, 0.5);">validé</span> reste', "<p>validé reste</p>"],
    ["Un.\n\n\nDeux.", "<p>Un.</p>\n<p>Deux.</p>"],
    ["<div><br></div><div> </div>", '<p class="empty">[à écrire]</p>'],
    ["", '<p class="empty">[à écrire]</p>'],
  ];
  const got = await app.exec(`return arguments[0].map(([text]) => tessaryn.formatting.paras(text))`, cases);
  assert.deepEqual(got, cases.map(([, body]) => body));
});

test("script bodies from real markup: one paragraph per block, a line break kept inside its paragraph", async () => {
  const cases = [
    [
      "scenario",
      '<div class="el-scene">INT. BAR</div><div class="el-dialog">Ligne un<br>ligne deux<br></div><div class="el-action"><br></div>',
      '<p class="el-scene">INT. BAR</p>\n<p class="el-dialog">Ligne un<br/>ligne deux</p>\n<p class="el-action"></p>\n',
    ],
    ["scenario", '<div class="el-dialog">un\ndeux</div>', '<p class="el-dialog">un<br/>deux</p>\n'],
    // At any depth, the whole class attribute, the text trimmed and escaped.
    [
      "scenario",
      '<section><div class="el-scene">  INT.  </div></section><div class="el-character extra">PAUL <b>(off)</b></div><div class="el-action">a &amp; b &lt;c&gt; "q"</div>',
      '<p class="el-scene">INT.</p>\n<p class="el-character extra">PAUL (off)</p>\n<p class="el-action">a &amp; b &lt;c&gt; &quot;q&quot;</p>\n',
    ],
    ['scenario', '<div class="el-&quot;&gt;&lt;b&gt;x">t</div>', '<p class="el-&quot;&gt;&lt;b&gt;x">t</p>\n'],
    // A block inside a block is a paragraph of its own; its text does not come twice.
    [
      "theatre",
      '<div class="el-action">avant <div class="el-dialog">dedans</div>après</div>',
      '<p class="el-action">avant après</p>\n<p class="el-dialog">dedans</p>\n',
    ],
    // Typed text is never seeded again, whatever script type made it.
    ["scenario", '<div class="el-dida">(Il sort.)</div>', '<p class="el-dida">(Il sort.)</p>\n'],
    ["scenario", '<p class="el-action">pas un bloc</p>', '<p class="empty">[à écrire]</p>'],
    [
      "scenario",
      "INT. BAR\r\nPAUL\r\nSalut.",
      '<p class="el-scene">INT. BAR</p>\n<p class="el-character">PAUL</p>\n<p class="el-dialog">Salut.</p>\n',
    ],
    ["scenario", "", '<p class="el-action"></p>\n'],
    ["theatre", "  ", '<p class="el-character"></p>\n'],
    // Nothing in a stored text runs while it is read.
    ["scenario", '<div class="el-action"><img src="x" onerror="window.__ran = 1">t</div>', '<p class="el-action">t</p>\n'],
  ];
  const got = await app.exec(`return arguments[0].map(([type, text]) => tessaryn.formatting.scriptToXhtml(text, type))`, cases);
  assert.deepEqual(got, cases.map(([, , body]) => body));
  await new Promise((r) => setTimeout(r, 300)); // an error event would have fired by now
  assert.equal(await app.exec("return window.__ran ?? null"), null);
});

const preview = () =>
  app.exec(`const m = document.getElementById('previewModal'), b = document.getElementById('previewBody');
    const css = (n) => getComputedStyle(n);
    const px = (v) => Math.round(parseFloat(v) * 10) / 10 + 'px';
    const ink = (name) => { const s = document.createElement('span'); s.style.color = 'var(' + name + ')'; b.append(s); const c = css(s).color; s.remove(); return c; };
    return {
      shown: m.classList.contains('show'),
      title: document.getElementById('previewTitle').textContent,
      cls: b.className,
      html: b.innerHTML,
      font: css(b).fontFamily, size: css(b).fontSize, lh: px(css(b).lineHeight), colour: css(b).color, ink: ink('--ink'), ink2: ink('--ink2'),
      paras: [...b.querySelectorAll('p')].map((p) => { const s = css(p); return {
        cls: p.className, text: p.innerText, weight: s.fontWeight, style: s.fontStyle, transform: s.textTransform,
        align: s.textAlign, colour: s.color, margins: [s.marginTop, s.marginBottom].map(px).join(' '),
        side: Math.round(parseFloat(s.marginLeft) / b.clientWidth * 100) }; }),
    }`);

const click = async (css) => (await app.driver.findElement(By.css(css))).click();
const previewButton = () => app.driver.findElement(By.xpath("//button[.='👁 Aperçu' or .='👁 Preview']"));

test("without a selected cartouche the preview only says so", async () => {
  await switchTo("roman.js");
  await app.exec("tessaryn.openPreview()");
  assert.equal(await app.exec("return document.getElementById('save').textContent"), "sélectionne une cartouche");
  assert.equal((await preview()).shown, false);
  assert.equal((await preview()).title, "Aperçu formaté");
});

test("the preview of prose, of a screenplay in monospace and of a play, each closed its own way, changing nothing", async () => {
  const stored = () => readStore(app.profile);
  const before = stored();

  await switchTo("roman.js");
  await clickCard(app, 0);
  await (await previewButton()).click();
  let p = await preview();
  assert.equal(p.shown, true);
  assert.equal(p.title, 'Aperçu — <b>Un & "deux"</b>');
  assert.equal(p.cls, "fmtbody");
  assert.equal(p.html, "<p>Un gras et penché</p>\n<p>Deux &amp; trois</p>");
  assert.deepEqual([p.size, p.lh, p.colour], ["14px", "21.7px", p.ink]);
  assert.doesNotMatch(p.font, /Courier/);
  assert.deepEqual(p.paras.map((x) => x.margins), ["4.9px 4.9px", "4.9px 4.9px"]);
  await click("#previewModal .x");
  assert.equal((await preview()).shown, false);

  await switchTo("film.js");
  await clickCard(app, 0);
  await (await previewButton()).click();
  p = await preview();
  assert.equal(p.title, "Aperçu — Gare");
  assert.equal(p.cls, "fmtbody is-sp");
  assert.match(p.font, /^"?Courier New"?, monospace$/);
  const look = (x) => [x.cls, x.text, x.weight, x.style, x.transform, x.align, x.colour === p.ink2 ? "ink2" : x.colour === p.ink ? "ink" : x.colour, x.margins, x.side];
  assert.deepEqual(p.paras.map(look), [
    ["el-scene", "INT. GARE – JOUR", "700", "normal", "uppercase", "start", "ink", "14px 4.2px", 0],
    ["el-action", "La foule.", "400", "normal", "none", "start", "ink", "4.9px 4.9px", 0],
    ["el-character", "PAUL (OFF)", "700", "normal", "uppercase", "center", "ink", "11.2px 0px", 0],
    ["el-paren", "(bas)", "400", "italic", "none", "center", "ink2", "0px 0px", 0],
    ["el-dialog", "On y va.", "400", "normal", "none", "start", "ink", "4.9px 4.9px", 12],
    ["el-transition", "COUPE :", "700", "normal", "uppercase", "right", "ink", "4.9px 4.9px", 0],
  ]);
  await app.screenshot("preview-screenplay-encre-fr");
  await click("#previewClose");
  assert.equal((await preview()).shown, false);

  await switchTo("piece.js");
  await clickCard(app, 0);
  await (await previewButton()).click();
  p = await preview();
  assert.equal(p.cls, "fmtbody");
  assert.doesNotMatch(p.font, /Courier/);
  assert.equal(p.html, '<p class="el-character">HAMLET</p>\n<p class="el-dialog">Être<br>ou ne pas être.</p>\n<p class="el-dida">(Il sort.)</p>\n<p class="el-action">Fermer</p>\n');
  assert.deepEqual(
    p.paras.map((x) => [x.cls, x.style, x.colour === p.ink2]),
    [["el-character", "normal", false], ["el-dialog", "normal", false], ["el-dida", "italic", true], ["el-action", "normal", false]],
  );
  // The backdrop around the panel closes it.
  await app.driver.actions().move({ x: 5, y: 5, origin: "viewport" }).click().perform();
  assert.equal((await preview()).shown, false);

  await app.exec("return globalThis.__tessarynFlush()");
  const afterwards = stored();
  for (const file of ["roman.js", "film.js", "piece.js"]) assert.equal(afterwards[`qelm:ovr:${file}`], before[`qelm:ovr:${file}`], file);
});

test("the preview in English and in a day palette", async () => {
  await click("#prefsBtn");
  await click("#palGrid .sw.pal-papier");
  await click("#prefs .x");
  await app.exec("tessaryn.setLang('en')");
  await switchTo("film.js");
  await clickCard(app, 0);
  await (await previewButton()).click();
  const p = await preview();
  assert.equal(p.title, "Preview — Gare");
  assert.equal(await app.exec("return document.getElementById('previewClose').textContent"), "Close");
  // The body is the book's text: it is never translated.
  assert.equal(p.paras[0].text, "INT. GARE – JOUR");
  await app.screenshot("preview-screenplay-papier-en");
  await click("#previewClose");
  await switchTo("piece.js");
  await clickCard(app, 0);
  await (await previewButton()).click();
  await app.exec("tessaryn.applyLang(document.body)");
  assert.deepEqual((await preview()).paras.map((x) => x.text).slice(-1), ["Fermer"], "the author's words stay as written");
  await app.screenshot("preview-play-papier-en");
  await click("#previewClose");
});
