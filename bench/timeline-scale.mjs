// The timeline on a 5,000-cartouche project (a long serial: 20 sections of
// 250 short cartouches, two versions each, the text edited since the newest).
//   TESSARYN_BUILD=build xvfb-run -n 94 -s "-screen 0 1920x1200x24 -noreset" node bench/timeline-scale.mjs
// Each figure runs from the input's event to the next animation frame after
// it (painted), to a timer after that frame (drawn: layout and paint done),
// or to the write committed (the page's writes all answered by the host).
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { cleanup, launch, until } from "../tests/e2e/harness.js";
import { By } from "../tests/e2e/desk-helpers.js";
import { chooseJson } from "../tests/e2e/workspace-helpers.js";
import { mb, ms, pct, report, text, workspace } from "./lib.mjs";

const CARDS = Number(process.env.CARDS || 5000);
const CLICKS = Number(process.env.CLICKS || 20);
const KEYS = Number(process.env.KEYS || 60);
const STATUSES = ["[ÉCRIT]", "[ESQUISSÉ]", "[À DÉVELOPPER]", "[À AJOUTER]"];
const ROMAN = ["I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"];
const section = (k) => (k < 10 ? ROMAN[k] : "X" + ROMAN[k - 10]);

function serial(cards, tag) {
  const per = Math.ceil(cards / 20);
  return Array.from({ length: cards }, (_, i) => ({
    id: `c_${tag}${i}`,
    p: section(Math.floor(i / per)),
    t: "Épisode " + (i + 1),
    r: "",
    s: STATUSES[(i * 7) % 4],
    x: "Résumé de l'épisode " + (i + 1),
    full: text(120, i),
    hist: [
      { ts: 1760000000000, full: text(110, i) },
      { ts: 1759990000000, full: text(90, i) },
    ],
  }));
}

const VERBOSE = Boolean(process.env.VERBOSE);
const fmt = (xs) => (VERBOSE ? `[${xs.map((x) => x.toFixed(0)).join(" ")}] ` : "") + `median ${ms(pct(xs, 50))}, p95 ${ms(pct(xs, 95))}, max ${ms(Math.max(...xs))}`;

// Every click and key is noted with the next frame after it and a timer after that frame.
const PROBES = `
  const log = (globalThis.__inputLog = []);
  const note = (e) => {
    const entry = { at: e.timeStamp };
    log.push(entry);
    requestAnimationFrame(() => {
      entry.painted = performance.now();
      setTimeout(() => { entry.drawn = performance.now(); }, 0);
    });
  };
  window.addEventListener('click', note, true);
  document.addEventListener('input', note, true);`;

const taken = (app) => app.exec("const l = __inputLog.splice(0); return l;");

// Brings card i into view as the author's scrolling does, and waits until it is drawn.
async function reveal(app, i) {
  // (Builds without a list made around the screen have every card in it.)
  await app.exec(`if (tessaryn.revealCard) tessaryn.revealCard(${i});
    else document.querySelector('#list .card[data-i="${i}"]').scrollIntoView({ block: 'center' });`);
  await until(() => app.exec(`return Boolean(document.querySelector('#list .card[data-i="${i}"] .card-head'))`), `card ${i} drawn`, 10000);
  await app.exec("return new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50)))");
}

async function clicks(app) {
  const targets = Array.from({ length: CLICKS }, (_, k) => (k * 2473 + 17) % CARDS);
  const painted = [];
  const drawn = [];
  let shown = 0;
  for (const i of targets) {
    await reveal(app, i);
    await taken(app);
    await app.driver.findElement(By.css(`#list .card[data-i="${i}"] .card-head`)).click();
    await until(() => app.exec("return __inputLog.length > 0 && __inputLog[0].drawn !== undefined"), "click drawn", 180000);
    const [entry] = await taken(app);
    painted.push(entry.painted - entry.at);
    drawn.push(entry.drawn - entry.at);
    if ((await app.exec("return document.getElementById('e_t')?.value")) === `Épisode ${i + 1}`) shown++;
    await app.exec("return globalThis.__tessarynFlush()");
  }
  console.log(`  click a card (${targets.length}, near and far): painted ${fmt(painted)}; drawn ${fmt(drawn)}; editor showed it ${shown}/${targets.length}`);
  report("click → editor painted, p95", ms(pct(painted, 95)), "≤ 100 ms", pct(painted, 95) <= 100 && shown === targets.length);
}

async function typing(app) {
  await app.driver.findElement(By.id("e_full")).click();
  await app.exec("return globalThis.__tessarynFlush()");
  for (let k = 0; k < 5; k++) await app.driver.actions().sendKeys("a").perform(); // warm-up
  await app.exec("return globalThis.__tessarynFlush()");
  await taken(app);
  for (let k = 0; k < KEYS; k++) {
    await app.driver.actions().sendKeys(k % 6 === 5 ? " " : "a").perform();
    await until(() => app.exec("return __inputLog.length > 0 && __inputLog[__inputLog.length - 1].drawn !== undefined"), "key drawn", 180000);
  }
  const log = await taken(app);
  const painted = log.map((e) => e.painted - e.at);
  const drawn = log.map((e) => e.drawn - e.at);
  console.log(`  a key typed (${log.length}): painted ${fmt(painted)}; drawn ${fmt(drawn)}`);
  report("key → painted, p95", ms(pct(painted, 95)), "≤ 16 ms", pct(painted, 95) <= 16);
}

// The engine's own drag events, as WebKit's driver does not play HTML drag and drop.
const DRAG = `
  const [from, to] = arguments;
  const node = (i) => document.querySelector('#list .card[data-i="' + i + '"]');
  const dt = new DataTransfer();
  const fire = (n, type) => n.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
  const source = node(from), target = node(to);
  fire(source, 'dragstart');
  fire(target, 'dragover');
  const t0 = performance.now();
  fire(target, 'drop');
  fire(source, 'dragend');
  const handled = performance.now() - t0;
  return new Promise((done) => requestAnimationFrame(() => {
    const painted = performance.now() - t0;
    globalThis.__tessarynFlush().then(() => done({ handled, painted, committed: performance.now() - t0 }));
  }));`;

async function drags(app) {
  // Both cards on screen, as a drag without scrolling has them.
  const pairs = [[CARDS - 10, CARDS - 14], [3000, 3005], [CARDS - 3, CARDS - 6], [1200, 1196], [40, 45], [2500, 2494]];
  const painted = [];
  const committed = [];
  for (const [from, to] of pairs) {
    await reveal(app, from);
    const r = await app.exec(DRAG, from, to);
    painted.push(r.painted);
    committed.push(r.committed);
  }
  console.log(`  drag and drop (${pairs.length}): painted ${fmt(painted)}; committed ${fmt(committed)}`);
  report("drag-and-drop → committed, worst", ms(Math.max(...committed)), "≤ 200 ms", Math.max(...committed) <= 200);
}

async function filters(app) {
  const painted = [];
  const drawn = [];
  for (const entry of [1, 0, 2, 0, 3, 0, 4, 0]) {
    await app.driver.findElement(By.id("statBtn")).click();
    await app.exec("return new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50)))");
    await taken(app);
    await app.driver.findElement(By.css(`#statList .mi:nth-child(${entry + 1})`)).click();
    await until(() => app.exec("return __inputLog.length > 0 && __inputLog[0].drawn !== undefined"), "filter drawn", 180000);
    const [e] = await taken(app);
    painted.push(e.painted - e.at);
    drawn.push(e.drawn - e.at);
  }
  console.log(`  status filter switched (${painted.length}): painted ${fmt(painted)}; drawn ${fmt(drawn)}`);
  report("status filter → drawn, worst", ms(Math.max(...drawn)), "≤ 150 ms", Math.max(...drawn) <= 150);
}

// From the file chosen to its cards on screen (visible), and to its project committed.
async function importing(app, path, target) {
  await app.exec(`
    const t = (globalThis.__import = {});
    document.getElementById('imp').addEventListener('change', (e) => { t.at = e.timeStamp; }, { capture: true, once: true });
    const watch = () => {
      if (tessaryn.ws.PROJ_FILE === arguments[0] && document.querySelector('#list .card .card-title')) {
        t.visible = performance.now();
        globalThis.__tessarynFlush().then(() => { t.committed = performance.now(); });
      } else requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);`, target);
  await chooseJson(app, path);
  const t = await until(() => app.exec("return __import.committed !== undefined && __import"), "imported", 120000);
  return { visible: t.visible - t.at, committed: t.committed - t.at };
}

const store = workspace([["feuilleton.js", "Feuilleton", serial(CARDS, "a")]]);
console.log(`${CARDS} cartouches in 20 sections: ${mb(store["qelm:ovr:feuilleton.js"].length)} of stored JSON`);
const app = await launch({ store, width: 1400, height: 900 });
await app.driver.manage().setTimeouts({ script: 600000 });
try {
  await app.exec("const s = tessarynStore; return Promise.all(s.keys().map((k) => s.whenLoaded(k)))");
  await until(() => app.exec("return document.querySelector('#list .card .card-title') !== null"), "cards shown", 60000);
  await app.exec(PROBES);
  await clicks(app);
  await typing(app);
  await drags(app);
  await filters(app);

  const dir = join(app.profile.root, "files");
  mkdirSync(dir, { recursive: true });
  const path = join(dir, "serial.json");
  writeFileSync(path, JSON.stringify({ title: "Grand feuilleton", type: "roman", cards: serial(CARDS, "b") }, null, 2));
  const imported = await importing(app, path, "grand-feuilleton.js");
  console.log(`  import of a ${CARDS}-card file: visible ${ms(imported.visible)}; committed ${ms(imported.committed)}`);
  report("import → visible", ms(imported.visible), "≤ 1000 ms", imported.visible <= 1000);
  report("import → committed", ms(imported.committed), "≤ 3000 ms", imported.committed <= 3000);
} finally {
  await app.quit();
  cleanup(app.profile);
}
