// Keystroke figures in long texts: a 3,000-block screenplay and a prose card
// of 60,000 words, each typed into in its middle.
//   TESSARYN_BUILD=build xvfb-run -n 95 -s "-screen 0 1920x1200x24 -noreset" node bench/script-scale.mjs
// (ONLY=script or ONLY=prose for one of them; KEYS, STRUCTURAL: keys typed.)
// Per key: from the key's event to the next animation frame after it
// (the page's work done, the frame painted), and to "enregistré ✓" (the
// write committed). Letters, Enter, Tab and Backspace are measured apart:
// Enter, Tab and Backspace change the blocks themselves.
import { cleanup, launch } from "../tests/e2e/harness.js";
import { By, Key } from "../tests/e2e/desk-helpers.js";
import { ms, pct, report, text } from "./lib.mjs";

const KEYS = Number(process.env.KEYS || 100);
const STRUCTURAL = Number(process.env.STRUCTURAL || 30);
const BLOCKS = 3000;
const WORDS = 60000;

const fmt = (xs) => `median ${ms(pct(xs, 50))}, p95 ${ms(pct(xs, 95))}, max ${ms(Math.max(...xs))}`;

// A feature film's rhythm of elements, words from the shared lexicon.
const RHYTHM = ["scene", "action", "character", "dialog", "character", "paren", "dialog", "action", "character", "dialog", "transition"];
function screenplay(blocks) {
  const words = text(blocks * 12, 3).replace(/<\/?div>/g, " ").split(/\s+/).filter(Boolean);
  let w = 0;
  const take = (n) => words.slice(w, (w += n)).join(" ");
  const out = [];
  for (let k = 0; k < blocks; k++) {
    const type = RHYTHM[k % RHYTHM.length];
    const body = {
      scene: () => "INT. " + take(2).toUpperCase() + " – NUIT",
      action: () => take(18) + ".",
      character: () => take(1).toUpperCase(),
      paren: () => "(" + take(2) + ")",
      dialog: () => take(12) + " ?",
      transition: () => "COUPE FRANCHE :",
    }[type]();
    out.push(`<div class="el-${type}">${body}</div>`);
  }
  return out.join("");
}

function store(type, big) {
  const cards = Array.from({ length: 12 }, (_, i) => ({
    id: "c_" + i,
    p: ["I", "II", "III"][i % 3],
    t: "Séquence " + (i + 1),
    r: "",
    s: "[ESQUISSÉ]",
    x: "Résumé " + i,
    full: i === 5 ? big : text(400, i),
    hist: [{ ts: 1760000000000, full: text(380, i) }],
  }));
  return {
    "qelm:idx": JSON.stringify([{ name: "Long", file: "long.js", type }]),
    "qelm:cur": "long.js",
    "qelm:migrated2": "1",
    "qelm:ovr:long.js": JSON.stringify(cards),
  };
}

// The page notes each key's event time, the next frame after it, and each
// "enregistré ✓" (every key measured here saves once).
const PROBES = `
  const log = (globalThis.__keyLog = []), saved = (globalThis.__savedAt = []);
  window.addEventListener('keydown', (e) => {
    const entry = { key: e.timeStamp };
    log.push(entry);
    requestAnimationFrame(() => { entry.painted = performance.now(); });
  }, true);
  // After the editor's own listener: the page's work for the key is done.
  const handled = () => { const entry = log[log.length - 1]; if (entry) entry.handled = performance.now(); };
  document.addEventListener('input', handled);
  window.addEventListener('keydown', handled);
  new MutationObserver(() => {
    if (document.getElementById('save').textContent === 'enregistré ✓') saved.push(performance.now());
  }).observe(document.getElementById('save'), { childList: true, characterData: true, subtree: true });`;

async function press(app, keys) {
  await app.exec("__keyLog.length = 0; __savedAt.length = 0;");
  for (const key of keys) {
    await app.driver.actions().sendKeys(key).perform();
    await app.driver.wait(() => app.exec("return __savedAt.length >= __keyLog.length && __keyLog.every((e) => e.painted)"), 20000);
  }
  const [log, saved] = await app.exec("return [__keyLog, __savedAt]");
  return {
    handled: log.map((e) => e.handled - e.key),
    painted: log.map((e) => e.painted - e.key),
    saved: log.map((e, i) => saved[i] - e.key),
  };
}

async function bench(label, type, big, middle, goals) {
  console.log(`${label}: ${(big.length / 1024).toFixed(0)} KB of text`);
  const app = await launch({ store: store(type, big), width: 1400, height: 900 });
  await app.driver.manage().setTimeouts({ script: 600000 });
  try {
    await app.driver.findElement(By.css('#list .card[data-i="5"] .card-head')).click();
    await app.driver.wait(() => app.exec("return document.querySelectorAll('#e_full > div').length > 100"), 20000);
    const block = await app.driver.findElement(By.css(`#e_full > div:nth-child(${middle})`));
    await app.exec("arguments[0].scrollIntoView({ block: 'center' })", block);
    await block.click();
    await app.driver.actions().sendKeys(Key.END).perform();
    await app.exec(PROBES);
    await press(app, ["a", "a", " ", "a", "a"]); // warm-up

    const letters = await press(app, Array.from({ length: KEYS }, (_, k) => (k % 6 === 5 ? " " : "a")));
    const enter = await press(app, Array.from({ length: STRUCTURAL }, () => Key.ENTER));
    const tab = type === "roman" ? null : await press(app, Array.from({ length: STRUCTURAL }, () => Key.TAB));
    const back = await press(app, Array.from({ length: STRUCTURAL }, () => Key.BACK_SPACE));
    const rows = [["a letter", letters, goals.key], ["Enter", enter, goals.structure], ["Backspace joining blocks", back, goals.structure]];
    if (tab) rows.splice(2, 0, ["Tab", tab, goals.structure]);
    for (const [name, r] of rows) console.log(`  ${name} (${r.painted.length} keys): handled ${fmt(r.handled)}; painted ${fmt(r.painted)}; "enregistré ✓" ${fmt(r.saved)}`);
    for (const [name, r, goal] of rows) report(`${name} → painted, p95`, ms(pct(r.painted, 95)), `≤ ${goal} ms`, pct(r.painted, 95) <= goal);
    report('a letter → "enregistré ✓", p95', ms(pct(letters.saved, 95)), "≤ 50 ms", pct(letters.saved, 95) <= 50);
  } finally {
    await app.quit();
    cleanup(app.profile);
  }
}

const ONLY = process.env.ONLY; // "script" or "prose": one of the two
if (ONLY !== "prose") await bench(`${BLOCKS}-block screenplay`, "scenario", screenplay(BLOCKS), BLOCKS / 2, { key: 16, structure: 30 });
if (ONLY !== "script") await bench(`${WORDS}-word prose card`, "roman", text(WORDS, 7), WORDS / 80 / 2, { key: 16, structure: 30 });
