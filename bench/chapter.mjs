// A 60,000-word chapter (about 400 KB of text) in the 25 MB novel: its
// editor painted after the click on its card, and per key typed into it the
// frame painted, "enregistré ✓" and the bytes the host wrote.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/chapter.mjs
import { childOf, cleanup, launch } from "../tests/e2e/harness.js";
import { By, Key } from "../tests/e2e/desk-helpers.js";
import { median, ms, novel, pct, report, text, workspace, writeBytes } from "./lib.mjs";

const CLICKS = Number(process.env.CLICKS || 6);
const KEYS = Number(process.env.KEYS || 40);

const cards = novel(60, 25, "n");
cards[30].full = text(60000, 30);
const store = workspace([["roman.js", "Roman", cards]]);
console.log(`chapter: ${(cards[30].full.length / 1024).toFixed(0)} KB of text in the 25 MB novel`);

const app = await launch({ store, width: 1400, height: 900 });
await app.driver.manage().setTimeouts({ script: 600000 });
try {
  await app.exec("return globalThis.__tessarynFlush()");
  const head = (i) => app.driver.findElement(By.css(`#list .card[data-i="${i}"] .card-head`));
  // Click → the frame after the editor holds the chapter.
  const opened = [];
  for (let k = 0; k < CLICKS; k++) {
    await (await head(0)).click();
    await app.exec("return new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)))");
    await app.exec(`window.__opened = null;
      document.addEventListener('mousedown', (e) => { window.__down = e.timeStamp; }, { capture: true, once: true });
      const watch = () => {
        const area = document.getElementById('e_full');
        if (area && area.textContent.length > 300000) requestAnimationFrame(() => setTimeout(() => { window.__opened = performance.now() - window.__down; }, 0));
        else requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);`);
    await (await head(30)).click();
    await app.driver.wait(() => app.exec("return window.__opened !== null"), 30000);
    opened.push(await app.exec("return window.__opened"));
  }
  const area = await app.driver.findElement(By.id("e_full"));
  await area.click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
  await app.exec(`const log = (globalThis.__keyLog = []), saved = (globalThis.__savedAt = []);
    window.addEventListener('keydown', (e) => { log.push({ key: e.timeStamp }); }, true);
    document.addEventListener('input', () => { const entry = log[log.length - 1]; requestAnimationFrame(() => { entry.painted = performance.now(); }); });
    new MutationObserver(() => { if (document.getElementById('save').textContent === 'enregistré ✓') saved.push(performance.now()); })
      .observe(document.getElementById('save'), { childList: true, characterData: true, subtree: true });`);
  const pid = childOf(app.child.pid);
  const before = writeBytes(pid);
  for (let k = 0; k < KEYS; k++) {
    await app.driver.actions().sendKeys(k % 6 === 5 ? " " : "a").perform();
    await app.driver.wait(() => app.exec("return __savedAt.length >= __keyLog.length"), 10000);
  }
  await app.exec("return globalThis.__tessarynFlush()");
  const perKey = (writeBytes(pid) - before) / KEYS;
  const [log, saved] = await app.exec("return [__keyLog, __savedAt]");
  const painted = log.map((e) => e.painted - e.key);
  const acked = log.map((e, i) => saved[i] - e.key);
  report("editor painted after the click, median", ms(median(opened)), "≤ 150 ms", median(opened) <= 150);
  report("key → painted, p95", ms(pct(painted, 95)), "≤ 16 ms", pct(painted, 95) <= 16);
  report('key → "enregistré ✓", p95', ms(pct(acked, 95)), "≤ 50 ms", pct(acked, 95) <= 50);
  report("bytes written per key", (perKey / 1024).toFixed(0) + " KB", "≤ 90 KB", perKey <= 90 * 1024);
} finally {
  await app.quit();
  cleanup(app.profile);
}
