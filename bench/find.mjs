// Finding and replacing on the 25 MB novel (60 cartouches × 25 versions).
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/find.mjs
// Per query key typed in the search tab: from the key's event to the frame
// after its results were drawn (texts, titles and summaries; then with the
// versions too). Replacing every match of a word with about 5,000 of them:
// from the author's "Remplacer" to "remplacement fait ✓" (every change
// committed), with the longest gap between two frames meanwhile.
import { cleanup, launch } from "../tests/e2e/harness.js";
import { By } from "../tests/e2e/desk-helpers.js";
import { mb, ms, novel, pct, report, workspace } from "./lib.mjs";

const SPACING_MS = 250; // each key's search ends before the next key
const QUERIES = ["respirait", "fenêtre", "lumière", "silence", "marchait"];

const fmt = (xs) => `median ${ms(pct(xs, 50))}, p95 ${ms(pct(xs, 95))}, max ${ms(Math.max(...xs))}`;

// Keys noted in the tab's field; each search drawn is noted once its frame is painted.
const PROBES = `
  const keys = (globalThis.__keys = []);
  const drawn = (globalThis.__drawn = []);
  document.getElementById('fdQ').addEventListener('keydown', (e) => keys.push({ at: e.timeStamp, q: null }), true);
  new MutationObserver(() => {
    const q = document.getElementById('tp_find').dataset.query;
    requestAnimationFrame(() => setTimeout(() => drawn.push({ q, at: performance.now() }), 0));
  }).observe(document.getElementById('tp_find'), { attributes: true, attributeFilter: ['data-searched'] });
  // The longest time between two frames, from now.
  globalThis.__gaps = { max: 0, last: performance.now(), on: true };
  const tick = (t) => { const g = globalThis.__gaps; if (!g.on) return; g.max = Math.max(g.max, t - g.last); g.last = t; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);`;

async function typeQueries(app, versions) {
  const latencies = [];
  await app.exec(`document.getElementById('fdVersions').checked = ${versions};`);
  const field = await app.driver.findElement(By.id("fdQ"));
  for (const q of QUERIES) {
    await field.clear();
    await field.click();
    await app.exec("__keys.length = 0; __drawn.length = 0;");
    let chain = app.driver.actions();
    for (const ch of q) chain = chain.sendKeys(ch).pause(SPACING_MS);
    await chain.perform();
    await app.driver.wait(() => app.exec("return __drawn.some((d) => d.q === arguments[0])", q), 30000).catch(async (e) => {
      console.log(q, await app.exec("return JSON.stringify([__keys, __drawn, document.getElementById('fdQ').value])"));
      throw e;
    });
    const [keys, drawn] = await app.exec("return [__keys, __drawn]");
    // Each key's query is the text up to it; its results are the first drawn for that query after it.
    keys.forEach((k, i) => {
      const wanted = q.slice(0, i + 1);
      const d = drawn.find((x) => x.q === wanted && x.at >= k.at);
      if (d) latencies.push(d.at - k.at);
    });
  }
  return latencies;
}

const theNovel = novel(60, 25, "n");
const store = workspace([["roman.js", "Roman", theNovel]]);
// The word of the texts nearest to 5,000 occurrences, counted here.
const counts = new Map();
for (const card of theNovel) for (const w of card.full.replace(/<[^>]+>/g, " ").split(/[\s.]+/)) if (w) counts.set(w, (counts.get(w) || 0) + 1);
const [word, occurrences] = [...counts].sort((a, b) => Math.abs(a[1] - 5000) - Math.abs(b[1] - 5000))[0];

console.log(`25 MB novel: ${mb(store["qelm:ovr:roman.js"].length)} of stored JSON`);
const app = await launch({ store, width: 1400, height: 900 });
await app.driver.manage().setTimeouts({ script: 600000 });
try {
  await app.exec("const s = tessarynStore; return Promise.all(s.keys().map((k) => s.whenLoaded(k)))");
  await app.exec("document.getElementById('outilsBtn').click(); document.querySelector('.tp-tab[data-tab=find]').click();");
  await app.exec(PROBES);
  await typeQueries(app, false); // warm-up
  const plain = await typeQueries(app, false);
  const withVersions = await typeQueries(app, true);
  console.log(`  texts, titles, summaries (${plain.length} keys): ${fmt(plain)}`);
  console.log(`  with the versions (${withVersions.length} keys): ${fmt(withVersions)}`);
  report("query key → results painted, p95", ms(pct(plain, 95)), "≤ 50 ms", pct(plain, 95) <= 50);
  report("  with the versions, p95", ms(pct(withVersions, 95)), "≤ 150 ms", pct(withVersions, 95) <= 150);

  // Replacing every "word" (whole words) by "Julien".
  await app.exec(`
    for (const id of ['fdVersions', 'fdNotes', 'fdRegex', 'fdAccents', 'fdCase']) document.getElementById(id).checked = false;
    document.getElementById('fdWord').checked = true;
    document.getElementById('fdR').value = 'Julien';
    const q = document.getElementById('fdQ'); q.value = arguments[0]; q.dispatchEvent(new Event('input'));`, word);
  await app.driver.wait(() => app.exec("return document.getElementById('tp_find').dataset.query === arguments[0]", word), 30000);
  const found = await app.exec("return document.getElementById('fdSum').textContent");
  await app.exec("__gaps.max = 0; __gaps.last = performance.now(); globalThis.__planAt = performance.now(); document.getElementById('fdAll').click();");
  await app.driver.wait(() => app.exec("return document.getElementById('replaceModal').classList.contains('show')"), 30000);
  const planning = await app.exec("return [performance.now() - __planAt, __gaps.max]");
  await app.exec(`
    globalThis.__done = null;
    const save = document.getElementById('save');
    new MutationObserver(() => {
      const t = save.textContent;
      if (t === 'remplacement fait ✓' && !__done) __done = performance.now();
    }).observe(save, { childList: true, characterData: true, subtree: true });
    __gaps.max = 0; __gaps.last = performance.now();
    globalThis.__goAt = performance.now();
    document.getElementById('replaceGo').click();`);
  await app.driver.wait(() => app.exec("return __done !== null"), 60000);
  const [total, gap] = await app.exec("return [__done - __goAt, __gaps.max]");
  console.log(`  "${word}": ${occurrences} occurrences in the texts; the search says "${found}"`);
  console.log(`  preview ready ${ms(planning[0])} after the click (longest frame gap ${ms(planning[1])})`);
  console.log(`  "Remplacer" → "remplacement fait ✓" (snapshot, versions, texts, all committed): ${ms(total)}; longest frame gap ${ms(gap)}`);
  report("replace all → every change committed", ms(total), "≤ 1000 ms", total <= 1000);
  report("  longest frame gap meanwhile", ms(gap), "≤ 100 ms", gap <= 100);
  report("  longest frame gap while planning", ms(planning[1]), "≤ 100 ms", planning[1] <= 100);
} finally {
  await app.quit();
  cleanup(app.profile);
}
