// The writing statistics' cost on the 25 MB novel (60 cartouches × 25
// versions), with three years of daily history:
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/statistics.mjs
// - key → painted (the next animation frame after the input), with no target
//   set and with a length, a deadline, a daily and a cartouche target set;
// - the statistics dialog: click → its first frame painted.
import { cleanup, launch } from "../tests/e2e/harness.js";
import { By, Key } from "../tests/e2e/desk-helpers.js";
import { ms, novel, pct, report, workspace } from "./lib.mjs";

const KEYS = Number(process.env.KEYS || 150);
const ROUNDS = 3;

const pad = (n) => String(n).padStart(2, "0");
const dayKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
function threeYears() {
  const days = {};
  const d = new Date();
  for (let k = 1; k <= 3 * 365; k++) {
    d.setDate(d.getDate() - 1);
    days[dayKey(d)] = { w: (k * 37) % 1900, m: (k * 7) % 180, g: 800 };
  }
  return JSON.stringify(days);
}

const PROBES = `
  const log = (globalThis.__keyLog = []);
  window.addEventListener('keydown', (e) => { log.push({ key: e.timeStamp }); }, true);
  document.addEventListener('input', () => {
    const entry = log[log.length - 1];
    requestAnimationFrame(() => { entry.painted = performance.now(); });
  });`;

async function keys(app, n) {
  await app.exec("__keyLog.length = 0");
  for (let k = 0; k < n; k++) {
    await app.driver.actions().sendKeys(k % 6 === 5 ? " " : "a").perform();
    await app.driver.wait(() => app.exec("const l = __keyLog; return l.length > 0 && l[l.length - 1].painted !== undefined"), 10000);
  }
  await app.exec("return globalThis.__tessarynFlush()");
  return (await app.exec("return __keyLog")).map((e) => e.painted - e.key);
}

const setGoals = (app, goals) =>
  app.exec(`const [g, card] = arguments; tessaryn.setTargets(g); tessaryn.setTargets(card); return tessarynStore.flush()`, ...goals);

const theNovel = novel(60, 25, "n");
const store = { ...workspace([["roman.js", "Roman", theNovel]]), "qelm:days:roman.js": threeYears() };
const app = await launch({ store, width: 1400, height: 900 });
await app.driver.manage().setTimeouts({ script: 600000 });
try {
  await app.driver.wait(() => app.exec("return ![...document.querySelectorAll('#list .wcx')].some((w) => w.textContent === '…')"), 30000);
  await app.driver.findElement(By.css('#list .card[data-i="30"] .card-head')).click();
  await app.driver.findElement(By.id("e_full")).click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
  await app.exec(PROBES);
  await keys(app, 10); // warm-up

  const deadline = new Date(Date.now() + 90 * 86_400_000);
  const id = theNovel[30].id;
  const goals = [{ book: 900000, deadline: dayKey(deadline), daily: 0 }, { card: id, words: 20000 }];
  const none = [{ book: 0, deadline: null, daily: 0 }, { card: id, words: 0 }];
  const off = [];
  const on = [];
  for (let r = 0; r < ROUNDS; r++) {
    await setGoals(app, none);
    off.push(...(await keys(app, KEYS / ROUNDS)));
    await setGoals(app, goals);
    on.push(...(await keys(app, KEYS / ROUNDS)));
  }
  console.log(`key → painted, no target: median ${ms(pct(off, 50))}, p95 ${ms(pct(off, 95))}`);
  console.log(`key → painted, targets set: median ${ms(pct(on, 50))}, p95 ${ms(pct(on, 95))}`);
  const extra = pct(on, 95) - pct(off, 95);
  report("key → painted p95, statistics on minus off", ms(extra), "≤ 1 ms", extra <= 1);

  const opens = [];
  for (let k = 0; k < 10; k++) {
    const t = await app.exec(`return new Promise((done) => {
      const t0 = performance.now();
      document.getElementById('pmStats').click();
      requestAnimationFrame(() => { const t1 = performance.now(); document.querySelector('#statsModal .x').click(); done(t1 - t0); });
    })`);
    opens.push(t);
  }
  console.log(opens.map((t) => t.toFixed(0)).join(" "));
  console.log(`statistics opened with 3 years of history: median ${ms(pct(opens, 50))}, p95 ${ms(pct(opens, 95))}`);
  report("statistics open → painted, p95", ms(pct(opens, 95)), "≤ 100 ms", pct(opens, 95) <= 100);
} finally {
  await app.quit();
  cleanup(app.profile);
}
