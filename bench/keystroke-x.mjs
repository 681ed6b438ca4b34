// Keystrokes as the author's desktop delivers them, on the 25 MB novel: real
// X key presses (XTEST) and the pixels reaching the text area (X Damage), by
// the small helper bench/xkeys.c; CPU per key from /proc for the host and
// every web view process.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/keystroke-x.mjs
// A key's pixels are the first damage on the text area after the page handled
// that key's input, so a frame painted for an earlier key never counts for a
// later one, and keys waiting in a queue show as the time they waited.
import { execFileSync } from "node:child_process";
import { childOf, cleanup, descendantsOf, launch } from "../tests/e2e/harness.js";
import { By, Key } from "../tests/e2e/desk-helpers.js";
import { windowsOf } from "../tests/e2e/x11.js";
import { helperBinary, ms, novel, pct, report, treeTicks, workspace } from "./lib.mjs";

const KEYS = Number(process.env.KEYS || 200);
const SPACING_MS = 60; // a fast typist
const TICK_MS = 10;

// Epoch milliseconds, as the helper prints them.
const PROBES = `
  const log = (globalThis.__xkeys = []);
  const epoch = () => performance.timeOrigin + performance.now();
  window.addEventListener('keydown', () => { log.push({ down: epoch() }); }, true);
  document.addEventListener('input', () => { const e = log[log.length - 1]; if (e) e.handled = epoch(); });`;

function parse(out) {
  const presses = [], damages = [], outside = [];
  for (const line of out.split("\n")) {
    const [what, t, x, y, w, h, inside] = line.split(" ");
    if (what === "press") presses.push(Number(t));
    if (what === "damage" && inside) damages.push(Number(t));
    if (what === "damage") outside.push([x, y, w, h].map(Number));
  }
  return { presses, damages, outside };
}

// Damaged rectangles outside the editor's column, by what lies under them:
// "what (w×h)" → times seen.
async function elsewhere(app, rects) {
  const column = await app.exec(`const r = document.getElementById('editor').getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom];`);
  const [l, t, r, b] = column;
  const counts = new Map();
  for (const [x, y, w, h] of rects) {
    if (x >= l && y >= t && x + w <= r && y + h <= b) continue;
    const key = JSON.stringify([x, y, w, h]);
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  const named = [];
  for (const [key, n] of counts) {
    const [x, y, w, h] = JSON.parse(key);
    const what = await app.exec(`const e = document.elementFromPoint(${x + w / 2}, ${y + h / 2});
      return e ? e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + (e.className && typeof e.className === 'string' ? '.' + e.className.split(' ')[0] : '') : '?';`);
    named.push({ what: `${what} (${w}×${h} at ${x},${y})`, n, px: w * h * n });
  }
  return named.sort((a, b) => b.px - a.px);
}

async function run(app, helper, win, rect, keys, spacing) {
  await app.exec("__xkeys.length = 0");
  const pids = [String(childOf(app.child.pid)), ...descendantsOf(childOf(app.child.pid))];
  const before = treeTicks(pids);
  const out = execFileSync(helper, [String(win), ...rect.map(String), String(keys), String(spacing)], {
    encoding: "utf8",
    maxBuffer: 64 << 20,
  });
  const cpu = (treeTicks(pids) - before) * TICK_MS;
  const { presses, damages, outside } = parse(out);
  const log = await app.exec("return __xkeys");
  const lat = [], queued = [];
  presses.forEach((p, k) => {
    const from = log[k]?.handled ?? p;
    const seen = damages.find((d) => d >= from);
    if (seen !== undefined) lat.push(seen - p);
    if (log[k]) queued.push(log[k].down - p);
  });
  return { lat, queued, cpuPerKey: cpu / keys, seen: log.length, keys, outside: await elsewhere(app, outside) };
}

const fmt = (xs) => `median ${ms(pct(xs, 50))}, p95 ${ms(pct(xs, 95))}, max ${ms(Math.max(...xs))}`;

const store = workspace([["roman.js", "Roman", novel(60, 25, "n")]]);
const app = await launch({ store, width: 1400, height: 900 });
try {
  await app.driver.manage().setTimeouts({ script: 600000 });
  await app.exec("const s = tessarynStore; return Promise.all(s.keys().map((k) => s.whenLoaded(k)))");
  await app.driver.wait(() => app.exec("return ![...document.querySelectorAll('#list .wcx')].some((w) => w.textContent === '…')"), 30000);
  await app.driver.findElement(By.css('#list .card[data-i="30"] .card-head')).click();
  await app.driver.findElement(By.id("e_full")).click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
  await app.exec(PROBES);
  // The text area's visible part, in the window's pixels (the web view fills the window).
  const rect = await app.exec(`const r = document.getElementById('e_full').getBoundingClientRect();
    const top = Math.max(0, r.top), bottom = Math.min(innerHeight, r.bottom);
    return [Math.round(r.left), Math.round(top), Math.round(r.width), Math.round(bottom - top)];`);
  const [win] = windowsOf(childOf(app.child.pid));
  const helper = helperBinary("xkeys", ["x11", "xtst", "xdamage"]);
  await run(app, helper, win.id, rect, 10, 0); // warm-up

  const one = await run(app, helper, win.id, rect, KEYS, 0);
  const fast = await run(app, helper, win.id, rect, KEYS, SPACING_MS);
  console.log(`25 MB novel, ${KEYS} real key presses into the text area (${rect.join(" ")}):`);
  console.log(`  one key at a time: key → pixels ${fmt(one.lat)}; press → page's keydown ${fmt(one.queued)}; CPU ${one.cpuPerKey.toFixed(1)} ms/key (waits included)`);
  console.log(`  a key every ${SPACING_MS} ms: key → pixels ${fmt(fast.lat)}; press → page's keydown ${fmt(fast.queued)}; CPU ${fast.cpuPerKey.toFixed(1)} ms/key`);
  const px = one.outside.reduce((n, o) => n + o.px, 0) / one.keys;
  console.log(`  repainted outside the editor's column, one key at a time: ${px.toFixed(0)} px² per key`);
  for (const o of one.outside.slice(0, 8)) console.log(`    ${o.what}: ${o.n} times`);
  if (one.seen !== one.keys || fast.seen !== fast.keys) console.log(`  keys reaching the page: ${one.seen}/${one.keys}, ${fast.seen}/${fast.keys}`);
  report("CPU per key, host + web view", `${fast.cpuPerKey.toFixed(1)} ms`, "≤ 15 ms", fast.cpuPerKey <= 15);
  report("key → pixels p95, one at a time", ms(pct(one.lat, 95)), "≤ 25 ms", pct(one.lat, 95) <= 25);
  report(`key → pixels p95, every ${SPACING_MS} ms`, ms(pct(fast.lat, 95)), "≤ 40 ms", pct(fast.lat, 95) <= 40);
} finally {
  await app.quit();
  cleanup(app.profile);
}
