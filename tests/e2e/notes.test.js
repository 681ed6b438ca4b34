// The project's notes in the tools panel: shown as stored, added, edited,
// deleted, kept per project and across restarts, in French and English.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { cleanup, launch, until } from "./harness.js";
import { noBox, stored, workspace } from "./workspace-helpers.js";

const chapter = [{ id: "c1", p: "I", t: "Chapitre 1", s: "[ESQUISSÉ]", x: "", full: "" }];
const INJECTED = '<img src=x onerror="window.__pwned = 1">';
const ROMAN_NOTES = [
  { t: INJECTED, s: "[ÉCRIT]", x: "ligne 1\nligne 2\n\n<b>pas gras</b>" },
  { t: "Idée", s: "[À AJOUTER]", x: "" },
];
const projects = [
  { name: "Roman", file: "roman.js", type: "livre", cards: chapter },
  { name: "Essai", file: "essai.js", type: "essai", cards: chapter },
  { name: "Cassé", file: "casse.js", type: "livre", cards: chapter },
];
const seeded = {
  ...workspace(projects),
  "qelm:notes2:roman.js": JSON.stringify(ROMAN_NOTES),
  "qelm:notes2:casse.js": '{"t": "pas une liste"',
};

const apps = [];
let app;
before(async () => {
  app = await launch({ width: 1400, height: 900, store: seeded });
  apps.push(app);
  await openNotes(app);
});
after(async () => {
  for (const a of apps) {
    await a.quit();
    cleanup(a.profile);
  }
});

const find = (css, on = app) => on.driver.findElement(By.css(css));
async function openNotes(on) {
  await find("#outilsBtn", on).click();
  await find('.tp-tab[data-tab="notes"]', on).click();
}
const switchTo = (file, on = app) =>
  on.exec(`const s = document.getElementById('projSel'); s.value = '${file}'; s.dispatchEvent(new Event('change'))`);
const storedNotes = async (file, on = app) => {
  const value = (await stored(on))[`qelm:notes2:${file}`];
  return value === undefined ? undefined : JSON.parse(value);
};

// What the pane shows, with each card's border and the colour of its status token.
const pane = (on = app) =>
  on.exec(`
    const token = (name) => { const probe = document.createElement('i'); probe.style.color = 'var(' + name + ')';
      document.body.append(probe); const c = getComputedStyle(probe).color; probe.remove(); return c; };
    const count = document.getElementById('notesCount');
    return {
      count: count.textContent,
      bold: count.querySelector('b').textContent,
      muted: getComputedStyle(count.querySelector('span')).color === token('--ink2'),
      cards: [...document.querySelectorAll('#tp_notes .note')].map((n) => {
        const s = n.querySelector('.note-s');
        const colour = getComputedStyle(n).borderLeftColor;
        return {
          t: n.querySelector('.note-t').value,
          s: s.value,
          x: n.querySelector('.note-x').value,
          colour: ['--ecrit', '--esq', '--dev', '--add'].find((k) => token(k) === colour) || colour,
        };
      }),
    };`);

test("stored notes show in order with their status colour; titles and texts show as text, line breaks kept", async () => {
  const p = await pane();
  assert.deepEqual([p.count, p.bold, p.muted], ["2 notes · liées à ce projet", "2", true]);
  assert.deepEqual(p.cards, [
    { t: INJECTED, s: "[ÉCRIT]", x: "ligne 1\nligne 2\n\n<b>pas gras</b>", colour: "--ecrit" },
    { t: "Idée", s: "[À AJOUTER]", x: "", colour: "--add" },
  ]);
  const card = await app.exec(`
    const n = document.querySelector('#tp_notes .note');
    const t = n.querySelector('.note-t'), x = n.querySelector('.note-x'), s = n.querySelector('.note-s');
    return {
      injected: document.querySelectorAll('#tp_notes img, #tp_notes b b').length + (window.__pwned ? 1 : 0),
      del: n.querySelector('.note-del').textContent,
      placeholders: [t.placeholder, x.placeholder],
      options: [...s.options].map((o) => [o.value, o.textContent]),
      height: x.getBoundingClientRect().height,
      title: [getComputedStyle(t).borderTopWidth, getComputedStyle(t).borderBottomStyle, getComputedStyle(t).fontWeight],
      border: getComputedStyle(n).borderLeftWidth,
    };`);
  assert.equal(card.injected, 0, "no markup from a note reaches the page");
  assert.deepEqual(card.del, "×");
  assert.deepEqual(card.placeholders, ["Titre", "…"]);
  assert.deepEqual(
    card.options.map(([v]) => v),
    ["[ÉCRIT]", "[ESQUISSÉ]", "[À DÉVELOPPER]", "[À AJOUTER]"],
  );
  assert.ok(card.height >= 58, `text area ${card.height} px high`);
  assert.deepEqual(card.title, ["0px", "solid", "700"], "a title without a frame, underlined, in bold");
  assert.equal(card.border, "3px");
});

test("＋ Note, typing, a status, a deletion: each stored at once under the project's own key", async () => {
  await switchTo("essai.js");
  let p = await pane();
  assert.deepEqual([p.bold, p.cards], ["0", []], "a project without notes");

  await find("#noteAddBtn").click();
  await find("#noteAddBtn").click();
  p = await pane();
  const empty = { t: "", s: "[À DÉVELOPPER]", x: "", colour: "--dev" };
  assert.deepEqual([p.bold, p.cards], ["2", [empty, empty]]);
  assert.deepEqual(
    await app.exec("return [...document.querySelectorAll('#tp_notes .note-t')].map((t) => t.placeholder)"),
    ["Titre", "Titre"],
  );
  assert.deepEqual(await storedNotes("essai.js"), [
    { t: "", s: "[À DÉVELOPPER]", x: "" },
    { t: "", s: "[À DÉVELOPPER]", x: "" },
  ]);

  // The second "＋ Note" went on top: the title typed there lands in note 0.
  const title = await find("#tp_notes .note:first-child .note-t");
  await title.sendKeys("Pha");
  assert.equal((await storedNotes("essai.js"))[0].t, "Pha", "stored at each keystroke");
  await title.sendKeys("re");
  const caret = await app.exec(
    "const t = document.querySelector('#tp_notes .note-t'); return [document.activeElement === t, t.selectionStart, t.value]",
  );
  assert.deepEqual(caret, [true, 5, "Phare"], "the card is not rebuilt under the caret");

  const text = await find("#tp_notes .note:nth-child(2) .note-x");
  await text.sendKeys("a", Key.ENTER, "b");
  await find('#tp_notes .note:nth-child(2) .note-s option[value="[ÉCRIT]"]').click();
  await until(async () => (await pane()).cards[1].colour === "--ecrit", "the status recolours its card");
  p = await pane();
  assert.deepEqual(p.cards, [
    { t: "Phare", s: "[À DÉVELOPPER]", x: "", colour: "--dev" },
    { t: "", s: "[ÉCRIT]", x: "a\nb", colour: "--ecrit" },
  ]);
  assert.deepEqual(await storedNotes("essai.js"), [
    { t: "Phare", s: "[À DÉVELOPPER]", x: "" },
    { t: "", s: "[ÉCRIT]", x: "a\nb" },
  ]);

  await find("#tp_notes .note:first-child .note-del").click();
  assert.equal(await noBox(app), true, "deleting asks nothing");
  p = await pane();
  assert.deepEqual([p.bold, p.cards.map((c) => c.x)], ["1", ["a\nb"]]);
  assert.deepEqual(await storedNotes("essai.js"), [{ t: "", s: "[ÉCRIT]", x: "a\nb" }]);

  const all = await stored(app);
  assert.deepEqual(JSON.parse(all["qelm:ovr:essai.js"]).length, 1);
  assert.ok(!all["qelm:ovr:essai.js"].includes("a\\nb"), "notes stay out of the project");
  assert.equal(all["qelm:notes2:roman.js"], JSON.stringify(ROMAN_NOTES), "another project's notes are untouched");
});

test("switching projects shows each project's own notes, unchanged on the way back", async () => {
  await switchTo("roman.js");
  assert.deepEqual(
    (await pane()).cards.map((c) => c.t),
    [INJECTED, "Idée"],
  );
  await switchTo("essai.js");
  assert.deepEqual((await pane()).cards, [{ t: "", s: "[ÉCRIT]", x: "a\nb", colour: "--ecrit" }]);
});

test("a stored value that is not a list reads as no notes; the next change writes a list over it", async () => {
  await switchTo("casse.js");
  assert.deepEqual([(await pane()).bold, (await pane()).cards], ["0", []]);
  assert.equal((await stored(app))["qelm:notes2:casse.js"], '{"t": "pas une liste"', "read, not rewritten");
  await find("#noteAddBtn").click();
  assert.deepEqual(await storedNotes("casse.js"), [{ t: "", s: "[À DÉVELOPPER]", x: "" }]);
});

test("notes survive a restart of the app", async () => {
  await app.restart();
  await openNotes(app);
  assert.deepEqual((await pane()).cards, [{ t: "", s: "[À DÉVELOPPER]", x: "", colour: "--dev" }], "casse.js is current");
  await switchTo("essai.js");
  assert.deepEqual((await pane()).cards, [{ t: "", s: "[ÉCRIT]", x: "a\nb", colour: "--ecrit" }]);
  await switchTo("roman.js");
  assert.equal((await pane()).bold, "2");
});

test("in English the cards show English words and a status chosen there is stored in French", async () => {
  const en = await launch({
    width: 1400,
    height: 900,
    store: { ...workspace([projects[0]]), "qelm:lang": "en", "qelm:notes2:roman.js": JSON.stringify(ROMAN_NOTES.slice(1)) },
  });
  apps.push(en);
  await openNotes(en);
  const words = () =>
    en.exec(`return {
      head: [document.getElementById('noteAddBtn').textContent, document.getElementById('notesCount').textContent],
      placeholders: [...document.querySelectorAll('#tp_notes .note-t')].map((t) => t.placeholder),
      options: [...document.querySelectorAll('#tp_notes .note-s')].map((s) => [...s.options].map((o) => o.value + '=' + o.textContent)),
    }`);
  const english = ["[ÉCRIT]=[WRITTEN]", "[ESQUISSÉ]=[SKETCHED]", "[À DÉVELOPPER]=[TO DEVELOP]", "[À AJOUTER]=[TO ADD]"];
  assert.deepEqual(await words(), {
    head: ["＋ Note", "1 notes · linked to this project"],
    placeholders: ["Title"],
    options: [english],
  });
  await find("#noteAddBtn", en).click();
  assert.deepEqual(await words(), {
    head: ["＋ Note", "2 notes · linked to this project"],
    placeholders: ["Title", "Title"],
    options: [english, english],
  });
  await find("#tp_notes .note:first-child .note-s", en).findElement(By.xpath("option[text()='[WRITTEN]']")).click();
  await until(async () => (await pane(en)).cards[0].colour === "--ecrit", "the status recolours its card");
  assert.deepEqual(await storedNotes("roman.js", en), [
    { t: "", s: "[ÉCRIT]", x: "" },
    { t: "Idée", s: "[À AJOUTER]", x: "" },
  ]);

  // Back to French: the cards follow the switch.
  await find("#langBtn", en).click();
  assert.deepEqual((await words()).head, ["＋ Note", "2 notes · liées à ce projet"]);
  assert.deepEqual((await words()).placeholders, ["Titre", "Titre"]);
});
