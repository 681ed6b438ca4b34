// The frame of the main screen: columns, stickiness, header height, menus and
// the tools panel, driven as an author drives them.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { By } from "selenium-webdriver";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { cleanup, downloads, launch, until } from "./harness.js";

const profiles = [];
const apps = [];
after(async () => {
  await Promise.all(apps.map((app) => app.quit()));
  profiles.forEach(cleanup);
});
async function start(options) {
  const app = await launch(options);
  profiles.push(app.profile);
  apps.push(app);
  await until(async () => (await app.exec("return innerWidth")) === options.width, "the window's first size");
  return app;
}

const click = (app, css) => app.driver.findElement(By.css(css)).click();

// The window manager may take a moment to settle on the new size.
// A request can be lost while the previous one settles, so it is repeated.
async function resize(app, width, height) {
  await until(
    async () => {
      if ((await app.exec("return [innerWidth, innerHeight]")).join() === `${width},${height}`) return true;
      await app.setSize(width, height);
      return false;
    },
    `window at ${width} × ${height}`,
    10000,
  );
}

const frame = (app) =>
  app.exec(`
    const box = (el) => el ? el.getBoundingClientRect() : null;
    const ed = document.getElementById('editor');
    return {
      columns: getComputedStyle(document.getElementById('workArea')).gridTemplateColumns.split(' ').length,
      noplayer: document.body.classList.contains('noplayer'),
      outilsOn: document.getElementById('outilsBtn').classList.contains('on'),
      editorWidth: Math.round(box(ed).width),
      panelShown: getComputedStyle(document.getElementById('toolsPanel')).display !== 'none',
      tab: [...document.querySelectorAll('.tp-tab.on')].map((t) => t.dataset.tab),
      panes: ['focus', 'player', 'sources', 'notes'].filter((k) => getComputedStyle(document.getElementById('tp_' + k)).display !== 'none'),
    };
  `);

test("columns: three above 1000 px, one at 1000 px; the panel gives its width to the editor and keeps its tab", async () => {
  const app = await start({ width: 1001, height: 800 });
  let f = await frame(app);
  assert.equal(f.noplayer, true, "the panel starts hidden");
  assert.equal(f.columns, 2);
  assert.deepEqual([f.tab, f.panes], [["focus"], ["focus"]]);
  assert.equal(await app.exec("return document.body.classList.contains('localonly')"), true);

  await click(app, "#outilsBtn");
  f = await frame(app);
  assert.deepEqual([f.noplayer, f.outilsOn, f.panelShown, f.columns], [false, true, true, 3]);
  const narrowEditor = f.editorWidth;
  const panelWidth = await app.exec("return Math.round(document.getElementById('toolsPanel').getBoundingClientRect().width)");

  await click(app, '.tp-tab[data-tab="notes"]');
  f = await frame(app);
  assert.deepEqual([f.tab, f.panes], [["notes"], ["notes"]]);

  await click(app, "#tpClose");
  f = await frame(app);
  assert.deepEqual([f.noplayer, f.outilsOn, f.panelShown, f.columns], [true, false, false, 2]);
  assert.equal(f.editorWidth, narrowEditor + panelWidth + 22, "the editor takes the panel's width and its gap");

  await click(app, "#outilsBtn");
  f = await frame(app);
  assert.deepEqual([f.columns, f.tab, f.panes], [3, ["notes"], ["notes"]], "the tab that was current comes back");

  await resize(app, 1000, 800);
  f = await frame(app);
  assert.equal(f.columns, 1);
  const stacked = await app.exec(`
    const tops = ['.timeline', '#editor', '#toolsPanel'].map((s) => document.querySelector(s).getBoundingClientRect().top);
    const tp = document.getElementById('toolsPanel');
    return { ordered: tops[0] < tops[1] && tops[1] < tops[2], position: getComputedStyle(tp).position,
      panelHeight: tp.getBoundingClientRect().height };
  `);
  assert.deepEqual([stacked.ordered, stacked.position], [true, "static"]);
  assert.ok(stacked.panelHeight >= 420);

  await resize(app, 1001, 800);
  assert.equal((await frame(app)).columns, 3);
  await app.quit();
});

test("the focus pill shows the panel on its focus tab", async () => {
  const app = await start({ width: 1280, height: 800 });
  await click(app, "#outilsBtn");
  await click(app, '.tp-tab[data-tab="sources"]');
  await click(app, "#outilsBtn");
  await app.exec("document.getElementById('pomoPill').hidden = false; document.getElementById('pomoPill').textContent = '20:00'");
  await click(app, "#pomoPill");
  const f = await frame(app);
  assert.deepEqual([f.noplayer, f.outilsOn, f.tab, f.panes], [false, true, ["focus"], ["focus"]]);
  await app.quit();
});

// A name long enough to wrap the header at 1001 px but not at 1600 px.
const LONG = "Le très long roman des rivières oubliées, des villes englouties, des phares éteints et des nuits sans fin sous la pluie battante du nord";
const cards = Array.from({ length: 30 }, (_, k) => ({ id: "c" + k, t: "Carte " + k, s: "[ESQUISSÉ]", p: "", x: "", full: "" }));

test("--htop follows the header when it wraps, and the sticky regions follow --htop", async () => {
  const app = await start({
    width: 1600,
    height: 800,
    store: {
      "qelm:idx": JSON.stringify([{ name: LONG, file: "long.js", type: "livre" }]),
      "qelm:cur": "long.js",
      "qelm:ovr:long.js": JSON.stringify(cards),
    },
  });
  await click(app, "#outilsBtn");
  // The start-up message would widen the control bar for a moment.
  await until(async () => (await app.exec("return document.getElementById('save').textContent")) === "");
  const geometry = () =>
    app.exec(`
      const header = document.getElementById('top').getBoundingClientRect().height;
      const htop = parseInt(getComputedStyle(document.documentElement).getPropertyValue('--htop'));
      // The cards scroll in their column; the window stays where it is.
      document.getElementById('list').scrollTop = 600;
      const top = (s) => Math.round(document.querySelector(s).getBoundingClientRect().top);
      const height = (s) => Math.round(document.querySelector(s).getBoundingClientRect().height);
      const out = { header: Math.round(header), htop, bar: top('.timeline > :first-child'), editor: top('#editor'),
        panel: top('#toolsPanel'), editorHeight: height('#editor'), panelHeight: height('#toolsPanel'), inner: innerHeight,
        page: document.scrollingElement.scrollHeight };
      document.getElementById('list').scrollTop = 0;
      return out;
    `);
  const wide = await geometry();
  assert.equal(wide.page, wide.inner, "the window itself does not scroll");
  assert.equal(wide.htop, wide.header);
  for (const region of ["bar", "editor", "panel"]) assert.equal(wide[region], wide.htop + 8, region);
  assert.equal(wide.editorHeight, wide.inner - wide.htop - 22);
  assert.equal(wide.panelHeight, wide.inner - wide.htop - 22);

  await resize(app, 1001, 800);
  const wrapped = await geometry();
  assert.equal(wrapped.page, wrapped.inner);
  const grown = wrapped.htop - wide.htop;
  assert.ok(grown > 0, "the header wrapped onto another line");
  assert.equal(wrapped.htop, wrapped.header);
  for (const region of ["bar", "editor", "panel"]) assert.equal(wrapped[region], wide[region] + grown, region);
  assert.equal(wrapped.editorHeight, wide.editorHeight - grown);
  assert.equal(wrapped.panelHeight, wide.panelHeight - grown);

  // Back to a short name: the header unwraps without any resize of the window.
  await app.exec("tessaryn.ws.PROJ_LIST[0].name = 'Court'; document.getElementById('projTitle').textContent = 'Court'");
  await until(async () => (await geometry()).htop < wrapped.htop, "the header never unwrapped");
  const short = await geometry();
  assert.ok(short.htop < wrapped.htop);
  assert.equal(short.htop, short.header);
  assert.equal(short.editor, short.htop + 8);
  await app.quit();
});

// A long project: forty cards, one of them a long chapter, and many notes.
const longText = Array.from({ length: 400 }, (_, k) => `Phrase ${k} du très long chapitre qui ne tient pas dans la fenêtre.`).join("\n");
const forty = Array.from({ length: 40 }, (_, k) => ({ id: "c" + k, t: "Carte " + k, s: "[ESQUISSÉ]", p: "", x: "Résumé " + k, full: k ? "" : longText }));
const manyNotes = Array.from({ length: 25 }, (_, k) => ({ t: "Note " + k, s: "[ESQUISSÉ]", x: "Une idée" }));

test("the window never scrolls: each column scrolls on its own, or the stacked regions together", async () => {
  const app = await start({
    width: 1280,
    height: 820,
    store: {
      "qelm:idx": JSON.stringify([{ name: "Long", file: "long.js", type: "livre" }]),
      "qelm:cur": "long.js",
      "qelm:ovr:long.js": JSON.stringify(forty),
      "qelm:notes2:long.js": JSON.stringify(manyNotes),
    },
  });
  await app.exec("tessaryn.selectCard(0)");
  await click(app, "#outilsBtn");
  await click(app, '.tp-tab[data-tab="notes"]');
  // Scrolls every scrolling box to its end and tells where everything went.
  const scrolled = () =>
    app.exec(`
      const boxes = { list: document.getElementById('list'), text: document.getElementById('e_full'),
        notes: document.getElementById('tp_notes'), work: document.getElementById('workArea') };
      const out = { page: document.scrollingElement.scrollHeight, pageWidth: document.scrollingElement.scrollWidth,
        inner: innerHeight, innerWidth, htop: parseInt(getComputedStyle(document.documentElement).getPropertyValue('--htop')) };
      for (const [name, box] of Object.entries(boxes)) {
        out[name] = box.scrollHeight > box.clientHeight;
        box.scrollTop = box.scrollHeight;
      }
      out.windowY = scrollY;
      out.bar = Math.round(document.querySelector('.timeline > :first-child').getBoundingClientRect().top);
      const last = document.querySelector('#list .card:last-child').getBoundingClientRect();
      out.lastShown = last.bottom <= innerHeight && last.top >= out.bar;
      for (const box of Object.values(boxes)) box.scrollTop = 0;
      return out;
    `);

  const wide = await scrolled();
  assert.deepEqual(
    [wide.page, wide.pageWidth, wide.windowY],
    [wide.inner, wide.innerWidth, 0],
    "the page is exactly the window",
  );
  assert.deepEqual([wide.list, wide.text, wide.notes, wide.work], [true, true, true, false], "the columns scroll, not the work area");
  assert.equal(wide.bar, wide.htop + 8, "the timeline's bar stays under the header");
  assert.equal(wide.lastShown, true, "the last card comes into view in its column");
  await app.exec("document.getElementById('list').scrollTop = 400");
  await app.screenshot("main-screen-long-1280");

  await resize(app, 980, 820);
  const stacked = await scrolled();
  assert.deepEqual([stacked.page, stacked.pageWidth, stacked.windowY], [stacked.inner, stacked.innerWidth, 0]);
  assert.equal(stacked.work, true, "the stacked regions scroll together under the header");
  const { bar, apart } = await app.exec(`
    const work = document.getElementById('workArea');
    const boxes = ['.timeline', '#editor', '#toolsPanel'].map((s) => document.querySelector(s).getBoundingClientRect());
    work.scrollTop = 300;
    const bar = Math.round(document.querySelector('.timeline > :first-child').getBoundingClientRect().top);
    work.scrollTop = 0;
    return { bar, apart: boxes[0].bottom <= boxes[1].top && boxes[1].bottom <= boxes[2].top };
  `);
  assert.equal(apart, true, "each region at its full height, none over another");
  assert.equal(bar, stacked.htop + 8, "the timeline's bar sticks under the header");
  await app.exec("document.getElementById('workArea').scrollTop = 300");
  await app.screenshot("main-screen-long-980");
  await app.quit();
});

test("menus: one open at a time; items close them, dividers do not", async () => {
  const app = await start({ width: 1280, height: 800 });
  const open = () => app.exec("return [...document.querySelectorAll('.menu.open')].map((m) => m.id)");
  assert.deepEqual(await open(), []);

  await click(app, "#statBtn");
  assert.deepEqual(await open(), ["statMenu"]);
  await click(app, "#secBtn");
  assert.deepEqual(await open(), ["secMenu"], "another menu's button moves the opening");
  await click(app, "#secBtn");
  assert.deepEqual(await open(), [], "its own button closes it");

  await click(app, "#statBtn");
  await click(app, "#projMenuBtn");
  assert.deepEqual(await open(), ["projMenu"]);
  await click(app, "#projMenu .sep");
  assert.deepEqual(await open(), ["projMenu"], "a divider leaves the menu open");
  await click(app, "#projMenuBtn");
  assert.deepEqual(await open(), []);

  await click(app, "#projMenuBtn");
  await click(app, "#projTitle");
  assert.deepEqual(await open(), [], "a click outside every menu closes it");

  await click(app, "#projMenuBtn");
  await click(app, "#pmExpJson");
  assert.deepEqual(await open(), [], "an item closes its menu");

  const inputs = await app.exec(
    "return ['imp', 'impDoc'].map((id) => { const i = document.getElementById(id); return [i.type, i.accept, getComputedStyle(i).display]; })",
  );
  assert.deepEqual(inputs, [
    ["file", ".json", "none"],
    ["file", ".docx,.odt", "none"],
  ]);
  await app.quit();
});

test("the header's controls reach their actions", async () => {
  const app = await start({ width: 1280, height: 820 });
  const shown = (id) => app.exec("return document.getElementById(arguments[0]).classList.contains('show')", id);
  const box = () => app.driver.wait(() => app.driver.switchTo().alert().catch(() => null), 3000, "a message box");

  await click(app, "#projMenuBtn");
  await click(app, "#pmNew");
  assert.equal(await shown("newProjModal"), true, "new project");
  await click(app, "#newProjModal .x");

  await click(app, "#projMenuBtn");
  await click(app, "#pmRename");
  assert.equal(await shown("promptModal"), true, "rename asks for the name");
  await app.driver.findElement(By.id("promptInput")).sendKeys(Key.ESCAPE);

  await click(app, "#projMenuBtn");
  await click(app, "#pmExpJson");
  await until(() => downloads(app.profile).length === 1, "the project is exported");

  await click(app, "#projMenuBtn");
  await click(app, "#pmDelete");
  await (await box()).dismiss();

  const bad = join(app.profile.root, "pas-un-projet.json");
  writeFileSync(bad, "{}");
  await app.driver.findElement(By.id("imp")).sendKeys(bad);
  await (await box()).accept();

  const label = () => app.exec("return document.getElementById('langBtn').textContent.trim()");
  await click(app, "#langBtn");
  assert.equal(await label(), "FR");
  await click(app, "#langBtn");
  assert.equal(await label(), "EN");
});

test("screenshots of the main screen in every palette", async () => {
  const app = await start({ width: 1280, height: 820 });
  await click(app, "#outilsBtn");
  for (const id of ["encre", "ardoise", "foret", "papier", "agrumes", "brume"]) {
    await click(app, "#prefsBtn");
    await click(app, `#palGrid .sw.pal-${id}`);
    await click(app, "#prefs .x");
    await app.screenshot(`main-screen-${id}`);
  }
  await click(app, "#projMenuBtn");
  await app.screenshot("main-screen-project-menu");
  await app.quit();
});
