// Keystroke figures on the 25 MB novel (60 cartouches × 25 versions) and on
// a 100 MB workspace (four such novels and one of 200 cartouches, the first
// novel open); keys typed into the full text of one cartouche.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/keystroke.mjs
// Per key: from the key's event to the next animation frame after the input
// (text painted, save done in the page); to "enregistré ✓" (write
// committed); and the bytes the host wrote to disk (/proc/<pid>/io).
import { childOf, cleanup, launch } from "../tests/e2e/harness.js";
import { By, Key } from "../tests/e2e/desk-helpers.js";
import { mb, ms, novel, pct, report, workspace, writeBytes } from "./lib.mjs";

const KEYS = Number(process.env.KEYS || 100);
const SPACING_MS = 60; // a fast typist

const fmt = (xs) => `median ${ms(pct(xs, 50))}, p95 ${ms(pct(xs, 95))}, max ${ms(Math.max(...xs))}`;

// The page notes each key's event time, the next frame after its input, and
// each "enregistré ✓" (one per key, in order: each key saves once).
const PROBES = `
  const log = (globalThis.__keyLog = []), saved = (globalThis.__savedAt = []);
  window.addEventListener('keydown', (e) => { log.push({ key: e.timeStamp }); }, true);
  document.addEventListener('input', () => {
    const entry = log[log.length - 1];
    entry.handled = performance.now(); // the editor's own listener has run
    requestAnimationFrame(() => {
      entry.painted = performance.now();
      setTimeout(() => { entry.drawn = performance.now(); }, 0); // after the frame's layout and paint
    });
  });
  new MutationObserver(() => {
    if (document.getElementById('save').textContent === 'enregistré ✓') saved.push(performance.now());
  }).observe(document.getElementById('save'), { childList: true, characterData: true, subtree: true });`;

async function typing(app, keys, spacing) {
  await app.exec("__keyLog.length = 0; __savedAt.length = 0;");
  const pid = childOf(app.child.pid);
  const before = writeBytes(pid);
  if (spacing) {
    let chain = app.driver.actions();
    for (let k = 0; k < keys; k++) chain = chain.sendKeys(k % 6 === 5 ? " " : "a").pause(spacing);
    await chain.perform();
    await app.driver.wait(() => app.exec("return __savedAt.length >= __keyLog.length"), 30000);
  } else {
    for (let k = 0; k < keys; k++) {
      await app.driver.actions().sendKeys(k % 6 === 5 ? " " : "a").perform();
      await app.driver.wait(() => app.exec("return __savedAt.length >= __keyLog.length"), 10000);
    }
  }
  await app.exec("return globalThis.__tessarynFlush()");
  const written = writeBytes(pid) - before;
  const [log, saved] = await app.exec("return [__keyLog, __savedAt]");
  return {
    handled: log.map((e) => e.handled - e.key),
    painted: log.map((e) => e.painted - e.key),
    drawn: log.map((e) => e.drawn - e.key),
    saved: log.map((e, i) => saved[i] - e.key),
    perKey: written / log.length,
    keys: log.length,
  };
}

async function bench(label, store, bytes) {
  console.log(`${label}: ${mb(bytes)} of stored JSON`);
  const app = await launch({ store, width: 1400, height: 900 });
  await app.driver.manage().setTimeouts({ script: 600000 });
  try {
    // What the page writes after its first frame is done before typing starts.
    await app.exec("return globalThis.__tessarynFlush()");
    // Counts arriving after start change the cards' heights: click once they are all there.
    await app.driver.wait(() => app.exec("return ![...document.querySelectorAll('#list .wcx')].some((w) => w.textContent === '…')"), 30000);
    await app.driver.findElement(By.css('#list .card[data-i="30"] .card-head')).click();
    const area = await app.driver.findElement(By.id("e_full"));
    await area.click();
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
    await app.exec(PROBES);
    // The first key after opening: the page has not yet written this project.
    const first = await typing(app, 1, 0);
    console.log(`  first key after opening: painted ${ms(first.painted[0])}; "enregistré ✓" ${ms(first.saved[0])}`);
    await typing(app, 5, 0); // warm-up

    const one = await typing(app, KEYS, 0);
    console.log(`  one key at a time (${one.keys} keys): handled ${fmt(one.handled)}; painted ${fmt(one.painted)}; drawn ${fmt(one.drawn)}; "enregistré ✓" ${fmt(one.saved)}`);
    const fast = await typing(app, KEYS, SPACING_MS);
    console.log(`  a key every ${SPACING_MS} ms (${fast.keys} keys): handled ${fmt(fast.handled)}; painted ${fmt(fast.painted)}; drawn ${fmt(fast.drawn)}; "enregistré ✓" ${fmt(fast.saved)}`);
    const lastLag = fast.saved.slice(-10);
    report("key → painted, p95", ms(pct(one.painted, 95)), "≤ 16 ms", pct(one.painted, 95) <= 16);
    report(`key → painted, p95, every ${SPACING_MS} ms`, ms(pct(fast.painted, 95)), "≤ 16 ms", pct(fast.painted, 95) <= 16);
    report('key → "enregistré ✓", p95', ms(pct(one.saved, 95)), "≤ 50 ms", pct(one.saved, 95) <= 50);
    report(`key → "enregistré ✓", p95, every ${SPACING_MS} ms`, ms(pct(fast.saved, 95)), "≤ 50 ms", pct(fast.saved, 95) <= 50);
    report("  no queue: last 10 keys, worst", ms(Math.max(...lastLag)), "≤ 50 ms", Math.max(...lastLag) <= 50);
    const perKey = (one.perKey * one.keys + fast.perKey * fast.keys) / (one.keys + fast.keys);
    report("bytes written per keystroke", (perKey / 1024).toFixed(0) + " KB", "≤ 256 KB", perKey <= 256 * 1024);
  } finally {
    await app.quit();
    cleanup(app.profile);
  }
}

const theNovel = novel(60, 25, "n");
const novelStore = workspace([["roman.js", "Roman", theNovel]]);
await bench("25 MB novel", novelStore, novelStore["qelm:ovr:roman.js"].length);
const bigStore = workspace([
  ["roman.js", "Roman", theNovel],
  ["deux.js", "Deux", novel(60, 25, "b")],
  ["trois.js", "Trois", novel(60, 25, "c")],
  ["quatre.js", "Quatre", novel(60, 25, "d")],
  ["long.js", "Long", novel(200, 8, "e")],
]);
await bench("100 MB workspace", bigStore, Object.values(bigStore).reduce((n, v) => n + v.length, 0));
