// Fountain and Markdown in the real app: the export dialog's plain formats,
// the files they leave in Downloads read back through the project menu's
// import, the dialog's preview and confirmation, and bad files refused
// before anything changes.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";
import { cleanup, until } from "./harness.js";
import { By, answerBox, awaitDownloads, downloaded, flashIs, start, state, stored, workspace } from "./workspace-helpers.js";
import { entriesOf } from "./book-helpers.js";
import { readMarkup } from "../../ui/model/markup-lines.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

const SCRIPT_CARDS = [
  {
    id: "s1",
    p: "I",
    t: "Le marché",
    r: "",
    s: "[ÉCRIT]",
    x: "Marie arrive.",
    full:
      '<div class="el-scene">INT. MARCHÉ – JOUR</div>' +
      '<div class="el-action">Marie entre, <b>vite</b> &amp; <i>sans bruit</i> &lt;3.<br>Elle regarde.</div>' +
      '<div class="el-action">BOUM.</div>' +
      '<div class="el-character">MARIE (off)</div>' +
      '<div class="el-paren">(bas)</div>' +
      '<div class="el-dialog">Tu es là ?</div>' +
      '<div class="el-character">Jean-Luc</div>' +
      '<div class="el-dialog">Oui.</div>' +
      '<div class="el-transition">COUPE FRANCHE :</div>',
    hist: [],
  },
  {
    id: "s2",
    p: "II",
    t: "Souvenir",
    r: "",
    s: "[ÉCRIT]",
    x: "",
    full: '<div class="el-scene">FLASHBACK</div><div class="el-action">Un <b><i>cri</i></b>.</div><div class="el-transition">CUT TO:</div>',
    hist: [],
  },
];
const PROSE_CARDS = [
  { id: "p1", p: "I", t: "Un", r: "", s: "[ÉCRIT]", x: "", full: "<div>Il était <b>une</b> fois &lt;x&gt;.</div><div><br></div><div><i>Fin</i> du un.</div>", hist: [] },
  { id: "p2", p: "I", t: "Deux", r: "", s: "[ÉCRIT]", x: "", full: "<div>Deux &amp; trois.</div>", hist: [] },
];

const shown = (app) => app.exec("return document.getElementById('plainModal').classList.contains('show')");
async function choose(app, path) {
  await app.exec("document.getElementById('plainModal').classList.remove('show')");
  await app.driver.findElement(By.id("impPlain")).sendKeys(path);
  await until(() => shown(app), "the import dialog did not open", 15000);
}

async function exportAs(app, format, sections) {
  await app.exec("document.getElementById('save').textContent = ''");
  await app.driver.findElement(By.id("exportBtn")).click();
  await until(() => app.exec("return document.getElementById('exportModal').classList.contains('show')"), "no export dialog");
  await app.driver.findElement(By.css(`input[name="exFmt"][value="${format}"]`)).click();
  const box = await app.driver.findElement(By.id("exSections"));
  if ((await box.isSelected()) !== sections) await box.click();
  await app.driver.findElement(By.id("exBtn")).click();
}

const blocks = (cards) => cards.map((c) => [c.p, c.t, readMarkup(c.full)]);

test("a screenplay leaves as Fountain and comes back as a new project with the same cartouches and blocks", async () => {
  const app = await start(profiles, workspace([{ name: "Le Film", file: "le-film.js", type: "scenario", cards: SCRIPT_CARDS }]));
  const offered = await app.exec(`document.getElementById('exportBtn').click();
    const r = [...document.querySelectorAll('#exportModal .ex-choice[data-for]')].map((l) => [l.querySelector('input').value, !l.hidden]);
    document.querySelector('#exportModal [data-close]').click(); return r;`);
  assert.deepEqual(offered, [["fountain", true], ["md", false], ["mdzip", false]]);

  await exportAs(app, "fountain", true);
  const [name] = await awaitDownloads(app.profile, 1);
  assert.equal(name, "le-film.fountain");
  const text = downloaded(app.profile, name).toString("utf8");
  assert.match(text, /^Title: Le Film\n/);
  assert.match(text, /\n# II\n\n## Souvenir\n\n\.FLASHBACK\n/);
  await flashIs(app, "Fountain exporté ✓ → dossier Téléchargements");

  await choose(app, join(app.profile.downloads, name));
  const dialog = await app.exec(`const v = (id) => document.getElementById(id);
    return { info: v('plainInfo').textContent, split: v('plainSplit').value, section: v('plainSection').value, preview: v('plainPrev').textContent }`);
  assert.match(dialog.info, /^le-film\.fountain — Fountain · 2 scène\(s\) · 0 note\(s\)$/);
  assert.deepEqual([dialog.split, dialog.section], ["lvl:2", "1"]);
  assert.equal(dialog.preview, "→ 2 cartouche(s) : Le marché · Souvenir");

  // Declined: nothing changes.
  await app.driver.findElement(By.id("plainImportBtn")).click();
  assert.equal(await answerBox(app, false), "Importer 2 cartouche(s) ?\n\nUn nouveau projet est créé : Le Film");
  let now = await state(app);
  assert.equal(now.list.length, 1);
  assert.deepEqual(now.beats.map((c) => c.id), ["s1", "s2"]);

  await app.driver.findElement(By.id("plainImportBtn")).click();
  await answerBox(app, true);
  await until(async () => (await state(app)).list.length === 2, "no new project");
  now = await state(app);
  assert.deepEqual(now.list[1], { name: "Le Film", file: "le-film-2.js", type: "scenario" });
  assert.equal(now.file, "le-film-2.js");
  assert.deepEqual(blocks(now.beats), blocks(SCRIPT_CARDS));
  assert.deepEqual(now.beats.map((c) => c.x), ["Marie arrive.", ""]);

  // A binary file renamed .fountain is refused before anything changes.
  const dir = join(app.profile.root, "files");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "image.fountain"), Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0x0d, 1, 2, 3]));
  await app.driver.findElement(By.id("impPlain")).sendKeys(join(dir, "image.fountain"));
  assert.equal(await answerBox(app, true), "Import impossible : ce fichier n'est pas du texte");
  assert.equal((await state(app)).list.length, 2);
});

test("a novel leaves as Markdown (one file, or one per cartouche zipped) and comes back after the current cards", async () => {
  const app = await start(profiles, workspace([{ name: "Roman", file: "roman.js", type: "livre", cards: PROSE_CARDS }]));
  await exportAs(app, "md", false);
  await awaitDownloads(app.profile, 1);
  await exportAs(app, "mdzip", false);
  const names = (await awaitDownloads(app.profile, 2)).sort();
  assert.deepEqual(names, ["roman.md", "roman.zip"]);
  const md = downloaded(app.profile, "roman.md").toString("utf8");
  assert.equal(md, "# Roman\n\n## Un\n\nIl était **une** fois \\<x\\>.\n\n*Fin* du un.\n\n## Deux\n\nDeux \\& trois.\n");
  const entries = entriesOf(downloaded(app.profile, "roman.zip"));
  assert.deepEqual(entries.map(([n, data]) => [n, data.toString("utf8")]), [["01-un.md", "# Un\n\nIl était **une** fois \\<x\\>.\n\n*Fin* du un.\n"], ["02-deux.md", "# Deux\n\nDeux \\& trois.\n"]]);

  await choose(app, join(app.profile.downloads, "roman.md"));
  assert.equal(await app.exec("return document.getElementById('plainSplit').value"), "lvl:2");
  await app.exec("const s = document.getElementById('plainTarget'); s.value = 'add'; s.dispatchEvent(new Event('change'))");
  await app.driver.findElement(By.id("plainImportBtn")).click();
  assert.equal(await answerBox(app, true), "Importer 2 cartouche(s) ?\n\nLes cartouches s'ajoutent à la suite du projet courant.");
  await flashIs(app, "texte importé ✓");
  const now = await state(app);
  assert.equal(now.list.length, 1);
  assert.deepEqual(blocks(now.beats), blocks([...PROSE_CARDS, ...PROSE_CARDS]));
});

test("a script from elsewhere (Latin-1, Windows line ends, tabs): notes kept, boneyard counted, nothing changed until confirmed", async () => {
  const app = await start(profiles, workspace([{ name: "Roman", file: "roman.js", type: "livre", cards: PROSE_CARDS }]));
  const source = [
    "Title: Été",
    "",
    "INT. CAFÉ - JOUR",
    "",
    "Léa entre. [[plus lent ?]]",
    "",
    "/* une réplique",
    "abandonnée */",
    "LÉA",
    "\t(bas)",
    "\tDéjà ?",
    "",
    "EXT. RUE - NUIT",
    "",
    "Elle sort <vite> & loin.",
    "",
  ].join("\r\n");
  const dir = join(app.profile.root, "files");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "ete.fountain"), Buffer.from(source, "latin1"));
  await choose(app, join(dir, "ete.fountain"));
  const info = await app.exec("return document.getElementById('plainInfo').textContent");
  assert.equal(info, "ete.fountain — Fountain · 2 scène(s) · 1 note(s) · 1 passage(s) /* */ écarté(s) · lu en Latin-1");
  assert.equal(await app.exec("return document.getElementById('plainSplit').value"), "scene");
  // A Fountain script cannot go after a novel's cartouches.
  assert.equal(await app.exec("return document.querySelector('#plainTarget option[value=add]').disabled"), true);

  // Closed without importing: the project is as it was.
  await app.exec("document.querySelector('#plainModal [data-close]').click()");
  assert.deepEqual((await state(app)).beats.map((c) => c.id), ["p1", "p2"]);

  await choose(app, join(dir, "ete.fountain"));
  await app.driver.findElement(By.id("plainImportBtn")).click();
  assert.equal(await answerBox(app, true), "Importer 2 cartouche(s) ?\n\nUn nouveau projet est créé : Été");
  await until(async () => (await state(app)).file === "ete.js", "no new project");
  const now = await state(app);
  assert.deepEqual(now.list.at(-1), { name: "Été", file: "ete.js", type: "scenario" });
  assert.deepEqual(
    now.beats.map((c) => [c.t, readMarkup(c.full).map((b) => b.type + ": " + b.lines.map((l) => l.map((r) => r.t).join("")).join(" / "))]),
    [
      ["INT. CAFÉ - JOUR", ["scene: INT. CAFÉ - JOUR", "action: Léa entre.", "character: LÉA", "paren: (bas)", "dialog: Déjà ?"]],
      ["EXT. RUE - NUIT", ["scene: EXT. RUE - NUIT", "action: Elle sort <vite> & loin."]],
    ],
  );
  assert.match(now.beats[1].full, /Elle sort &lt;vite&gt; &amp; loin\./);
  const kept = JSON.parse((await stored(app))["qelm:notes2:ete.js"] || "[]");
  assert.deepEqual(kept.map((n) => [n.t, n.x]), [["INT. CAFÉ - JOUR", "plus lent ?"]]);
});
