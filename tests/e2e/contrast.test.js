// Every text of the workshop is legible in every palette: contrast measured
// from the computed styles of the real page, against whatever shows behind it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { cleanup, launch, until } from "./harness.js";
import { writeWav } from "./audio-files.js";
import { describe, measureContrast } from "./contrast-helpers.js";

const PALETTES = ["encre", "ardoise", "foret", "papier", "agrumes", "brume"];

const file = "roman.js";
// Every status, both badges, and two versions to compare.
const versions = [
  { ts: Date.UTC(2025, 2, 2), full: "Il neigeait sur le port." },
  { ts: Date.UTC(2025, 2, 1), full: "Il pleuvait sur la ville." },
];
const cards = [
  { id: "c0", p: "I", t: "L'orage", s: "[ÉCRIT]", x: "Tout commence", full: "Il pleuvait sur la ville.", hist: versions },
  { id: "c1", p: "I", t: "La gare", s: "[ESQUISSÉ]", x: "", full: "" },
  { id: "c2", p: "II", t: "Le quai", s: "[À AJOUTER]", x: "Un départ", full: "Le train partit." },
  { id: "c3", p: "II", t: "La nuit", s: "[À DÉVELOPPER]", x: "", full: "" },
];
const notes = [{ t: "Personnages", s: "[ESQUISSÉ]", x: "Marthe, Paul" }];

const text = (label, selector) => [label, selector, "text"];
const icon = (label, selector) => [label, selector, "icon"];
const hover = (label, selector, fg, bg) => [label, selector, "tokens", fg, bg];

const MAIN = [
  text("project title", "#projTitle"),
  text("logo", "#top .logo"),
  text("header hint", "#top .hint"),
  text("hint accent", "#top .hint b"),
  text("project selector", "#projSel"),
  text("header buttons", "#top .bar button:not(.primary):not(.on):not(#pomoPill)"),
  text("primary buttons", "button.primary"),
  hover("primary buttons, hovered", "button.primary", "--limeink", "--limehi"),
  hover("buttons, hovered", "#helpBtn", "--btnhover", "--btn"),
  text("lit tools button", "#outilsBtn.on"),
  text("focus pill", "#pomoPill"),
  text("gauge title", ".gauge-ttl"),
  text("gauge text", "#gaugeTxt"),
  text("book goal", "#bookGoal .gauge-ttl, #bookGoalTxt"),
  text("timeline menu buttons", ".tl-row .menu > button"),
  text("card numbers", ".card-num"),
  text("card titles", ".card-title"),
  text("card summaries", ".card-sum"),
  text("section tags", ".card-sec"),
  text("status tags", ".card-tag"),
  text("badge, done", ".wcx.done"),
  text("badge, to write", ".wcx.todo"),
  icon("drag grip", ".grip"),
  text("card buttons", ".card.sel .card-btns button"),
  text("editor heading", ".ed-head"),
  text("editor position", ".ed-pos"),
  text("editor labels", "#editor .flabel"),
  text("editor word count", "#e_wc"),
  text("editor hints", "#editor .hint"),
  text("editor fields", "#editor input, #editor select, #editor textarea, #e_full"),
  text("editor buttons", "#editor button"),
  text("tools tabs", ".tp-tab:not(.on)"),
  hover("tools tabs, hovered", ".tp-tab:not(.on)", "--wa-tab-h", "--wa-main2"),
  text("current tool tab", ".tp-tab.on"),
  icon("tools panel close", "#tpClose"),
];
const FOCUS = [
  text("focus time", "#pomoTime"),
  text("focus length", "#pomoLenTxt"),
  text("focus presets", ".pomo-presets button"),
  text("focus buttons", ".pomo-btns button"),
  text("focus count", ".pomo-count"),
  text("focus count figure", ".pomo-count b"),
];
const NOTES = [
  text("notes button", "#noteAddBtn"),
  text("notes count", ".notes-count"),
  text("notes count figure", ".notes-count b"),
  text("note fields", ".note input, .note select, .note textarea"),
  icon("note delete", ".note-del"),
];
const SOURCES = [text("sources caption", ".wiki-cap"), text("sources field", "#wikiQ")];
const MENU = [
  text("menu items", "#statList button:not(.on)"),
  text("menu item, chosen", "#statList button.on"),
  text("menu counts", "#statList .cnt, #statList .count"),
  hover("menu items, hovered", "#statList button", "--pop-hover-ink", "--pop-hover"),
];
const EMPTY_EDITOR = [text("empty editor", "#editor .empty")];
const HISTORY = [
  text("version list heading", "#list .hl-head"),
  text("version list hint", "#list .hl-hint"),
  text("version dates", "#list .hl-when"),
  text("version counts", "#list .hl-wc"),
  text("version previews", "#list .hl-prev"),
  text("version ticks", "#list .hl-tick"),
  text("history close", "#list .hl-close"),
  text("compared columns", "#editor .hv-colhead"),
  text("compared texts", "#editor .hv-diff"),
  text("removed words", "#editor .d-rem"),
  text("added words", "#editor .d-add"),
  text("history tools", "#editor .hv-tools button"),
];
const PLAYER = [
  text("player time", ".wa-time"),
  text("player title", ".wa-title"),
  text("player rate", ".wa-rate"),
  text("player slider labels", ".wa-slabel"),
  text("player buttons", "#tp_player button"),
  text("playlist title", ".wa-pltitle"),
  text("playlist rows", ".wa-row:not(.cur)"),
  text("playlist current row", ".wa-row.cur"),
  text("playlist numbers", ".wa-n"),
  text("player foot", ".wa-msg"),
];
// The parts every dialog has, then each dialog's own.
const buttons = (id) => text("dialog buttons", `#${id} button:not(.x):not(.sw)`);
const fields = (id) => text("dialog fields", `#${id} input:not([type=checkbox]):not([type=radio]), #${id} select`);
const closable = (id) => [buttons(id), text("dialog heading", `#${id} h2`), icon("dialog close", `#${id} .x`)];
const PREFS = [
  ...closable("prefs"),
  fields("prefs"),
  text("dialog sections", "#prefs .sec"),
  text("dialog rows", "#prefs .row > div, #prefs .tick"),
  text("dialog muted texts", "#prefs .muted, #prefs .notice"),
  text("dialog labels", "#prefs label:not(.tick)"),
  text("palette names", "#palGrid .sw-name"),
];
const HELP = [
  ...closable("helpModal"),
  text("help texts", "#helpBody p"),
  text("help headings", "#helpBody h4"),
  text("help emphasis", "#helpBody b"),
  text("help keys", "#helpBody kbd"),
];
const PROMPT = [buttons("promptModal"), fields("promptModal"), text("prompt message", "#promptMsg")];
const NEW_PROJECT = [
  ...closable("newProjModal"),
  fields("newProjModal"),
  text("dialog labels", "#newProjModal label"), text("dialog muted texts", "#newProjModal .muted")];

const EXPORT = [
  ...closable("exportModal"),
  fields("exportModal"),
  text("dialog labels", "#exportModal label:not(.ex-choice)"),
  text("export choices", "#exportModal .ex-choice"),
  text("dialog muted texts", "#exportModal .muted"),
];
const PREVIEW = [...closable("previewModal"), text("preview text", "#previewBody p")];
const BACKUPS = [
  ...closable("backupsModal"),
  fields("backupsModal"),
  text("backups intro", "#backupsModal .bk-intro"),
  text("backups notice", "#bkNotices p"),
  text("backup dates", "#bkList .bk-when b"),
  text("backup reasons", "#bkList .bk-reason"),
  text("backed-up projects", "#bkList .bk-name"),
  text("backed-up counts", "#bkList .bk-counts"),
];
const PLAIN_IMPORT = [
  ...closable("plainModal"),
  fields("plainModal"),
  text("dialog labels", "#plainModal label"),
  text("plain import file", "#plainInfo"),
  text("plain import preview", "#plainPrev"),
];
const STATS = [
  text("dialog heading", "#statsModal h2"),
  icon("dialog close", "#statsModal .x"),
  fields("statsModal"),
  text("statistics headings", "#statsModal h3"),
  text("statistics labels", "#stTiles .st-label"),
  text("statistics figures", "#stTiles b"),
  text("statistics goal labels", "#stGoals label"),
  text("chart axis", "#stChart .st-axis"),
  text("cartouche words", "#stCards .st-card-title, #stCards .st-card-n"),
];

// The bar's highlights paint with the tokens the results' marks use (--dadd-*)
// and the primary buttons' (--lime, --limeink), measured here on elements.
const FIND = [
  text("find fields", "#tp_find input[type=search], #tp_find input[type=text]"),
  text("find options", "#tp_find .fd-opt"),
  text("find buttons", "#tp_find button:not(.fd-hit)"),
  text("find summary", "#fdSum"),
  text("find result titles", ".fd-title"),
  text("find result counts", ".fd-n"),
  text("find result places", ".fd-where"),
  text("find result contexts", ".fd-ctx"),
  text("find matches", ".fd-ctx mark"),
  hover("find results, hovered", ".fd-hit", "--pop-hover-ink", "--pop-hover"),
];
const FIND_BAR = [
  text("find bar fields", "#findBar input[type=search], #findBar input[type=text]"),
  text("find bar buttons", "#findBar button"),
  text("find bar count", "#fbCount"),
  text("find bar options", "#findBar .fb-keep"),
];
const REPLACE = [
  ...closable("replaceModal"),
  text("replace question", "#replaceAsk"),
  text("dialog muted texts", "#replaceModal .muted"),
  text("replaced cartouches", "#replaceList .rp-head b"),
  text("replaced counts", "#replaceList .rp-n"),
  text("replaced lines", "#replaceList .rp-line"),
  text("replaced words", "#replaceList .rp-line del"),
  text("replacing words", "#replaceList .rp-line ins"),
];

let app;
let profile;
let fountain; // a script for the plain-text import
before(async () => {
  app = await launch({
    width: 1280,
    height: 820,
    store: {
      "qelm:idx": JSON.stringify([{ name: "Roman", file, type: "livre" }]),
      "qelm:cur": file,
      [`qelm:ovr:${file}`]: JSON.stringify(cards),
      [`qelm:notes2:${file}`]: JSON.stringify(notes),
      [`qelm:goals:${file}`]: JSON.stringify({ book: 80000, daily: 500, cards: { c0: 1000 } }),
    },
  });
  profile = app.profile;
  fountain = join(profile.root, "nuit.fountain");
  writeFileSync(fountain, "Title: La Nuit\n\nINT. CUISINE - NUIT\n\nMarie entre.\n\nMARIE\nTu es là ?\n");
  // Two tracks in the player, the first one playing.
  const music = join(profile.root, "music");
  const tracks = ["Nocturne.wav", "Aube.wav"].map((name) => writeWav(music, name, { seconds: 60, rate: 8000 }));
  await app.driver.findElement(By.id("waFile")).sendKeys(tracks.join("\n"));
  await until(() => app.exec("return document.querySelectorAll('.wa-row.cur').length === 1"), "the player lists its tracks");
  // A running timer shows the pill; the clock is held by hand, so nothing redraws meanwhile.
  await app.exec("tessaryn.focusClock()");
  await click("#pomoGo");
  await app.exec("tessaryn.selectCard(0)");
});
after(async () => {
  await app?.quit();
  if (profile) cleanup(profile);
});

const click = (css) => app.driver.findElement(By.css(css)).click();
const shown = (id) => app.exec("return document.getElementById(arguments[0]).classList.contains('show')", id);

async function failures(specs) {
  const results = await measureContrast(app, specs);
  if (process.env.CONTRAST_REPORT) {
    for (const r of results) if (!r.missing) console.log(`${r.label.padEnd(28)} ${String(r.ratio).padStart(6)} ${r.text}`);
  }
  return results.filter((r) => r.missing || r.ratio < r.need).map(describe);
}

// The status colours each tag should show: the palette's tokens, resolved now.
const tagColours = () =>
  app.exec(`
    const probe = document.createElement('span');
    document.body.append(probe);
    const out = [...document.querySelectorAll('#list .card')].map((card) => {
      const status = tessaryn.ws.beats[Number(card.dataset.i)].s;
      const token = status.includes('ÉCRIT') ? '--ecrit' : status.includes('ESQ') ? '--esq' : status.includes('AJOUTER') ? '--add' : '--dev';
      probe.style.color = 'var(' + token + ')';
      return [getComputedStyle(card.querySelector('.card-tag')).backgroundColor, getComputedStyle(probe).color];
    });
    probe.remove();
    return out;
  `);

for (const id of PALETTES) {
  test(`every text reaches its contrast in ${id}`, async () => {
    const bad = [];
    await click("#prefsBtn");
    await click(`#palGrid .sw.pal-${id}`);
    // Nothing but the palette change has redrawn the cards.
    for (const [shownColour, wanted] of await tagColours()) {
      if (shownColour !== wanted) bad.push(`status tag in ${shownColour}, not the palette's ${wanted}`);
    }
    bad.push(...(await failures([...MAIN, ...FOCUS, ...PREFS])));
    await click("#prefs .x");

    await app.exec("tessaryn.flash('enregistré ✓')");
    bad.push(...(await failures([text("flash", "#save")])));

    await click("#statBtn");
    bad.push(...(await failures(MENU)));
    await click("#statBtn");

    await click('.tp-tab[data-tab="notes"]');
    bad.push(...(await failures(NOTES)));
    await click('.tp-tab[data-tab="sources"]');
    bad.push(...(await failures(SOURCES)));
    await click('.tp-tab[data-tab="find"]');
    await app.exec("const q = document.getElementById('fdQ'); q.value = 'ville'; document.getElementById('fdVersions').checked = true; q.dispatchEvent(new Event('input'))");
    await until(() => app.exec("return document.querySelectorAll('#fdList .fd-hit').length > 1"), "the project's search lists its results");
    bad.push(...(await failures(FIND)));
    await app.exec("document.getElementById('fdR').value = 'cité'; document.getElementById('fdAll').click()");
    await until(() => shown("replaceModal"), "the replacement's preview opens");
    bad.push(...(await failures(REPLACE)));
    await click("#replaceCancel");
    await app.exec("document.getElementById('e_full').focus(); document.dispatchEvent(new KeyboardEvent('keydown', { key: 'h', ctrlKey: true, bubbles: true }))");
    await until(() => app.exec("return !document.getElementById('findBar').hidden"), "the find bar opens");
    await app.exec("const q = document.getElementById('fbQ'); q.value = 'ville'; q.dispatchEvent(new Event('input'))");
    await until(() => app.exec("return document.getElementById('fbCount').textContent === '1 / 1'"), "the find bar counts its match");
    bad.push(...(await failures(FIND_BAR)));
    await app.exec("const q = document.getElementById('fbQ'); q.value = 'zzz'; q.dispatchEvent(new Event('input'))");
    await until(() => app.exec("return document.getElementById('fbMsg').textContent !== ''"), "the find bar says it found nothing");
    bad.push(...(await failures([text("find bar message", "#fbMsg")])));
    await click("#fbClose");
    await app.exec("document.getElementById('fdRegex').checked = true; const q = document.getElementById('fdQ'); q.value = '(v'; q.dispatchEvent(new Event('input'))");
    await until(() => app.exec("return Boolean(document.querySelector('#fdSum.bad'))"), "the project's search refuses the expression");
    bad.push(...(await failures([text("find error", "#fdSum.bad")])));
    await app.exec("document.getElementById('fdRegex').checked = false");
    await click('.tp-tab[data-tab="player"]');
    bad.push(...(await failures(PLAYER)));
    await click('.tp-tab[data-tab="focus"]');

    await click("#helpBtn");
    bad.push(...(await failures(HELP)));
    await click("#helpModal .x");

    await click("#projMenuBtn");
    await click("#pmNew");
    bad.push(...(await failures(NEW_PROJECT)));
    await click("#newProjModal .x");

    await app.exec("tessaryn.uiPrompt('Nouveau nom du projet :', 'Roman'); return true");
    await until(() => shown("promptModal"), "the prompt opens");
    bad.push(...(await failures(PROMPT)));
    await click("#promptCancel");

    await click("#exportBtn");
    bad.push(...(await failures(EXPORT)));
    await click("#exportModal .x");

    await app.exec("tessaryn.openPreview()");
    await until(() => shown("previewModal"), "the preview opens");
    bad.push(...(await failures(PREVIEW)));
    await click("#previewX");

    await click("#projMenuBtn");
    await click("#pmBackups");
    await until(() => app.exec("return document.querySelectorAll('#bkList .bk-proj').length > 0"), "the snapshots are listed");
    // A notice of the host's, and the choice of one cartouche open.
    await app.exec(`const box = document.getElementById('bkNotices');
      box.replaceChildren(Object.assign(document.createElement('p'), { textContent: "Une sauvegarde automatique n'a pas pu être faite." }));
      box.hidden = false;`);
    await click("#bkList .bk-acts button:nth-child(2)");
    await until(() => app.exec("return Boolean(document.querySelector('#bkList .bk-pick:not([hidden]) option'))"), "the cartouches are listed");
    bad.push(...(await failures(BACKUPS)));
    await click("#backupsModal .x");

    await app.driver.findElement(By.id("impPlain")).sendKeys(fountain);
    await until(() => shown("plainModal"), "the plain-text import opens");
    bad.push(...(await failures(PLAIN_IMPORT)));
    await click("#plainModal .x");

    await click("#projMenuBtn");
    await click("#pmStats");
    await until(() => shown("statsModal"), "the statistics open");
    bad.push(...(await failures(STATS)));
    await click("#statsModal .x");

    await app.exec("return tessaryn.openHistory(0).then(() => { tessaryn.toggleCompare(0); tessaryn.toggleCompare(1) })");
    bad.push(...(await failures(HISTORY)));
    await app.exec("tessaryn.closeHistory()");

    await app.exec("tessaryn.ws.sel = null; tessaryn.editor()");
    bad.push(...(await failures(EMPTY_EDITOR)));
    await app.exec("tessaryn.selectCard(0)");

    assert.deepEqual(bad, [], `${id}:\n${bad.join("\n")}`);
  });
}

test("screenshots of every palette in French and English", async () => {
  for (const id of PALETTES) {
    await click("#prefsBtn");
    await click(`#palGrid .sw.pal-${id}`);
    await click("#prefs .x");
    await app.screenshot(`contrast-${id}-fr`);
    await click("#langBtn");
    await until(async () => (await app.exec("return document.getElementById('langBtn').textContent.trim()")) === "FR");
    await app.screenshot(`contrast-${id}-en`);
    await click("#langBtn");
    await until(async () => (await app.exec("return document.getElementById('langBtn').textContent.trim()")) === "EN");
  }
});
