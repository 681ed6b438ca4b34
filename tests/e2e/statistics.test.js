// Writing targets and statistics in the real app: a length target shown
// under the gauge, words typed counted for today and kept across a restart, a
// restored version not counted, a prepared history drawn as the right bars,
// a stored history that is not ours harmless, French and English.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By, Key, clickCard, storedCards } from "./desk-helpers.js";
import { answerBox, flashIs, stored } from "./workspace-helpers.js";
import { callHost, cleanup, launch, until } from "./harness.js";

const pad = (n) => String(n).padStart(2, "0");
const dayKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const daysAgo = (n) => {
  const d = new Date();
  d.setHours(12, 0, 0, 0);
  d.setDate(d.getDate() - n);
  return dayKey(d);
};

// 40 words in the first cartouche; the second has a version to restore.
const forty = Array.from({ length: 40 }, (_, k) => "mot" + k).join(" ");
const cards = [
  { id: "c0", p: "I", t: "L'orage", r: "", s: "[ÉCRIT]", x: "", full: `<div>${forty}</div>`, hist: [] },
  {
    id: "c1",
    p: "I",
    t: "La gare",
    r: "",
    s: "[ESQUISSÉ]",
    x: "",
    full: "<div>un deux</div>",
    hist: [{ ts: Date.now() - 86_400_000, full: "<div>" + "ancien ".repeat(30).trim() + "</div>" }],
  },
];
// Yesterday 600 words against a target of 500, the day before 300, ten days ago 1,200.
const history = {
  [daysAgo(1)]: { w: 600, m: 40, g: 500 },
  [daysAgo(2)]: { w: 300, m: 20, g: 500 },
  [daysAgo(10)]: { w: 1200, m: 90, g: 500 },
  [daysAgo(200)]: { w: 50, m: 5, g: 0 },
};
const seeded = {
  "qelm:idx": JSON.stringify([
    { name: "Roman", file: "roman.js", type: "livre" },
    { name: "Cassé", file: "casse.js", type: "livre" },
  ]),
  "qelm:cur": "roman.js",
  "qelm:ovr:roman.js": JSON.stringify(cards),
  "qelm:days:roman.js": JSON.stringify(history),
  "qelm:goals:roman.js": JSON.stringify({ daily: 500 }),
  "qelm:ovr:casse.js": JSON.stringify([{ id: "k0", p: "I", t: "K", s: "[ESQUISSÉ]", x: "", full: "" }]),
  "qelm:days:casse.js": '{"2027-01-01": "pas un jour", "9999-01-01": {"w": 5}',
  "qelm:goals:casse.js": "[1, 2, 3]",
  "qelm:today:casse.js": '{"d": "pas une date", "c": {"k0": "x"}}',
};

let app;
before(async () => {
  app = await launch({ width: 1400, height: 900, store: seeded });
});
after(async () => {
  await app?.quit();
  if (app) cleanup(app.profile);
});

const find = (css) => app.driver.findElement(By.css(css));
const tiles = () =>
  app.exec(`return Object.fromEntries([...document.querySelectorAll('#stTiles .st-tile')].map((t) =>
    [t.dataset.tile, [t.querySelector('.st-label').textContent, t.querySelector('b').textContent]]))`);
const bookBar = () =>
  app.exec(`const b = document.getElementById('bookGoal');
    return { hidden: b.hidden, text: document.getElementById('bookGoalTxt').textContent, width: document.getElementById('bookGoalFill').style.width }`);
async function openStats() {
  await find("#projMenuBtn").click();
  await find("#pmStats").click();
  await until(() => app.exec("return document.getElementById('statsModal').classList.contains('show')"), "the statistics open");
}
const closeStats = () => find("#statsModal .x").click();
async function typeAtEnd(keys) {
  await find("#e_full").click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).sendKeys(keys).perform();
}

test("a prepared history is drawn as 90 bars of the right heights, with the day's target", async () => {
  await openStats();
  const chart = await app.exec(`const bars = [...document.querySelectorAll('#stChart .st-bar')];
    return { n: bars.length, days: bars.map((b) => b.dataset.day), h: Object.fromEntries(bars.map((b) => [b.dataset.day, Number(b.getAttribute('height'))])),
      met: bars.filter((b) => b.classList.contains('met')).map((b) => b.dataset.day), target: document.querySelectorAll('#stChart .st-target').length,
      tip: bars.find((b) => b.dataset.day === ${JSON.stringify(daysAgo(1))}).querySelector('title').textContent }`);
  assert.equal(chart.n, 90);
  assert.equal(chart.days.at(-1), daysAgo(0));
  assert.equal(chart.days[0], daysAgo(89));
  assert.ok(!(daysAgo(200) in chart.h), "a day beyond the 90 is not drawn");
  assert.ok(chart.h[daysAgo(10)] > 0);
  assert.equal(chart.h[daysAgo(1)] / chart.h[daysAgo(10)], 0.5);
  assert.equal(chart.h[daysAgo(2)] / chart.h[daysAgo(10)], 0.25);
  assert.equal(chart.h[daysAgo(3)], 0);
  assert.deepEqual(chart.met.sort(), [daysAgo(10), daysAgo(1)].sort());
  assert.equal(chart.target, 1);
  assert.match(chart.tip, / : 600 mots · 40 min$/);
  const t = await tiles();
  assert.deepEqual(t.streak, ["Série", "1 jour"]);
  assert.deepEqual(t.today, ["Aujourd'hui", "0 / 500 mots (0 %) · 0 min"]);
  await app.screenshot("statistics-fr-dark");
  await closeStats();
});

test("a length target shows under the gauge; typing moves today's words and the bar, a restart keeps them", async () => {
  assert.equal((await bookBar()).hidden, true, "no bar without a length target");
  await openStats();
  const book = await find("#stBook");
  await book.sendKeys("100", Key.TAB);
  await until(async () => (await bookBar()).hidden === false, "the book's bar shows");
  // 40 + 2 words of 100.
  assert.deepEqual(await bookBar(), { hidden: false, text: "42 / 100 mots (42 %)", width: "42%" });
  await closeStats();

  await clickCard(app, 0);
  await typeAtEnd(" alpha beta gamma");
  await until(async () => (await bookBar()).text === "45 / 100 mots (45 %)", "the book's bar follows the typing");
  await openStats();
  assert.deepEqual((await tiles()).today[1].split(" · ")[0], "3 / 500 mots (0 %)");
  await closeStats();
  await flashIs(app, "enregistré ✓");

  await app.restart();
  await openStats();
  assert.equal((await tiles()).today[1].split(" · ")[0], "3 / 500 mots (0 %)");
  assert.equal((await tiles()).book[1], "45 / 100 mots (45 %)");
  const kept = JSON.parse((await stored(app))["qelm:today:roman.js"]);
  assert.equal(kept.d, daysAgo(0));
  assert.deepEqual(kept.c, { c0: 3 });
  assert.equal(JSON.parse((await stored(app))["qelm:goals:roman.js"]).book, 100);
  await closeStats();
});

test("restoring a version changes the book's words but not what was written today", async () => {
  await clickCard(app, 1);
  await find("#e_histBtn").click();
  await until(() => app.exec("return tessaryn.ws.histCard !== null"), "the history opens");
  await find("#list .hl-entry[data-k='0']").click();
  await app.driver.findElement(By.xpath(`//button[normalize-space(.)="↩ Restaurer cette version"]`)).click();
  await answerBox(app, true);
  await flashIs(app, "version restaurée");
  assert.equal((await storedCards(app))[1].full, "<div>" + "ancien ".repeat(30).trim() + "</div>");
  await until(async () => (await bookBar()).text === "73 / 100 mots (73 %)", "the book counts the restored text");
  await openStats();
  assert.equal((await tiles()).today[1].split(" · ")[0], "3 / 500 mots (0 %)");
  await closeStats();
});

test("in English the figures are English; a stored log that is not ours opens empty and is replaced", async () => {
  await find("#langBtn").click();
  await until(async () => (await bookBar()).text === "73 / 100 words (73 %)", "the book's bar speaks English");
  await openStats();
  const t = await tiles();
  assert.deepEqual(t.today[0], "Today");
  assert.equal(t.book[1], "73 / 100 words (73 %)");
  assert.deepEqual(t.streak, ["Streak", "1 day"]);
  assert.equal(await app.exec("return document.querySelector('#statsModal h2').textContent"), "📈 Statistics");
  assert.match(
    await app.exec(`return [...document.querySelectorAll('#stChart .st-bar')].at(-2).querySelector('title').textContent`),
    /^\w+day, \w+ \d+, \d{4}: 600 words · 40 min$/,
  );
  await app.screenshot("statistics-en-dark");
  await closeStats();

  await app.exec(`const s = document.getElementById('projSel'); s.value = 'casse.js'; s.dispatchEvent(new Event('change'))`);
  await until(() => app.exec("return tessaryn.ws.PROJ_FILE === 'casse.js'"), "the other project opens");
  await openStats();
  const broken = await tiles();
  assert.equal(broken.today[1], "0 words · 0 min");
  assert.equal(await app.exec("return document.querySelectorAll('#stChart .st-bar').length"), 90);
  assert.equal(await app.exec("return document.querySelectorAll('#stChart .st-bar[height]:not([height=\"0.0\"])').length"), 0);
  await find("#stDaily").sendKeys("250", Key.TAB);
  await until(async () => (await tiles()).today[1].startsWith("0 / 250 words"), "the daily target shows");
  assert.deepEqual(JSON.parse((await stored(app))["qelm:goals:casse.js"]).daily, 250);
  await closeStats();
  await find("#langBtn").click();
});

test("a project restored from a snapshot comes back with its targets and its writing days", async () => {
  const { snapshots } = await until(async () => {
    const r = await callHost(app, "backup.list");
    return r.snapshots?.some((s) => s.projects.some((p) => p.file === "roman.js")) && r;
  }, "no snapshot holds the project", 20000);
  await find("#projMenuBtn").click();
  await find("#pmBackups").click();
  const restore = await until(
    () =>
      app.exec(`const row = [...document.querySelectorAll('#bkList .bk-snap')].at(-1)?.querySelector('.bk-proj');
        return row && row.querySelector('.bk-name').textContent === 'Roman' ? row.querySelector('button') : null`),
    "the oldest snapshot lists the project",
  );
  assert.ok(snapshots.length >= 1);
  await restore.click();
  await flashIs(app, "projet restauré ✓", 20000);
  const file = await app.exec("return tessaryn.ws.PROJ_FILE");
  assert.notEqual(file, "roman.js");
  const values = await stored(app);
  assert.deepEqual(JSON.parse(values["qelm:days:" + file]), history);
  assert.equal(JSON.parse(values["qelm:goals:" + file]).daily, 500);
  assert.equal(values["qelm:today:" + file], undefined, "the day under way stays with the project it was written in");
  await openStats();
  assert.equal((await tiles()).streak[1], "1 jour");
  assert.ok(await app.exec(`return Number(document.querySelector('#stChart .st-bar[data-day="${daysAgo(1)}"]').getAttribute('height')) > 0`));
  await closeStats();
});
