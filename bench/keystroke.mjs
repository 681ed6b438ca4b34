// Keystroke figures: a project of 150,000 words in 60 cartouches, each with
// 25 versions; keys typed into the full text of one cartouche.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -ac" node bench/keystroke.mjs
// Per key: from the key's event to render2 and save done (the page's own
// work), and on to the store write committed by the host.
import { cleanup, launch } from "../tests/e2e/harness.js";
import { By, Key } from "../tests/e2e/desk-helpers.js";

const KEYS = Number(process.env.KEYS || 80);
const CARDS = 60;
const WORDS = 150000;
const VERSIONS = 25;

const LEXICON = (
  "le la les un une des il elle marchait le long du quai mains dans poches ville respirait autour de lui " +
  "pluie port lettre phare frère soir matin silence voix porte fenêtre mer vent nuit lumière ombre pas"
).split(" ");

// One cartouche's text: paragraphs of about 80 words as the area writes them.
function text(words, seed) {
  const paras = [];
  let line = [];
  for (let k = 0; k < words; k++) {
    line.push(LEXICON[(k * 7 + seed * 13 + (k >> 3)) % LEXICON.length]);
    if (line.length === 80 || k === words - 1) {
      paras.push("<div>" + line.join(" ") + ".</div>");
      line = [];
    }
  }
  return paras.join("");
}

function project() {
  const per = WORDS / CARDS;
  return Array.from({ length: CARDS }, (_, i) => {
    const full = text(per, i);
    // Versions: the text as it was, a little shorter each time back.
    const hist = Array.from({ length: VERSIONS }, (_, v) => ({ ts: 1760000000000 - v * 3600000, full: text(per - (v + 1) * 20, i) }));
    const s = ["[ÉCRIT]", "[ESQUISSÉ]", "[À DÉVELOPPER]", "[À AJOUTER]"][i % 4];
    return { id: "c_bench_" + i, p: ["I", "II", "III"][Math.floor(i / 20)], t: "Chapitre " + (i + 1), r: "", s, x: "Résumé " + i, full, hist };
  });
}

const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil((p / 100) * xs.length) - 1)];
const fmt = (xs) => `median ${pct(xs, 50).toFixed(1)} ms, p95 ${pct(xs, 95).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms`;

const cards = project();
const json = JSON.stringify(cards);
const app = await launch({
  store: {
    "qelm:idx": JSON.stringify([{ name: "Banc d'essai", file: "banc.js", type: "livre" }]),
    "qelm:cur": "banc.js",
    "qelm:ovr:banc.js": json,
  },
  width: 1400,
  height: 900,
});

try {
  const words = await app.exec("return tessaryn.ws.beats.reduce((n, c) => n + tessaryn.nwords(c.full), 0)").catch(() => null);
  console.log(
    `project: ${CARDS} cartouches, ${words ?? WORDS} words, ${VERSIONS} versions each, ${(json.length / 1048576).toFixed(1)} MB of JSON`,
  );

  await app.driver.findElement(By.css('#list .card[data-i="30"] .card-head')).click();
  const area = await app.driver.findElement(By.id("e_full"));
  await area.click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();

  // The page notes the key's event time, the end of the area's own input
  // handler (a listener on the document runs after it) and the commit.
  await app.exec(`
    const log = (globalThis.__keyLog = []);
    let cur = null;
    window.addEventListener('keydown', (e) => { cur = { key: e.timeStamp }; log.push(cur); }, true);
    document.addEventListener('input', () => {
      const entry = cur;
      entry.done = performance.now();
      globalThis.__tessarynFlush().then(() => { entry.committed = performance.now(); });
    });`);

  for (let k = 0; k < KEYS; k++) {
    await app.driver.actions().sendKeys(k % 6 === 5 ? " " : "a").perform();
    await app.driver.wait(() => app.exec("const l = __keyLog; return l.length && l[l.length - 1].committed !== undefined"), 10000);
  }
  const log = await app.exec("return __keyLog");
  const done = log.map((e) => e.done - e.key);
  const committed = log.map((e) => e.committed - e.key);
  console.log(`key → render2 and save done: ${fmt(done)} (${log.length} keys)`);
  console.log(`key → store write committed: ${fmt(committed)}`);

  // Where the time goes, each step alone on the same project.
  const parts = await app.exec(`
    const runs = 30, area = document.getElementById('e_full'), out = {};
    const time = (name, fn) => { const xs = []; for (let i = 0; i < runs; i++) { const t = performance.now(); fn(); xs.push(performance.now() - t); } xs.sort((a, b) => a - b); out[name] = xs[runs >> 1]; };
    time('area serialised (innerHTML)', () => area.innerHTML);
    time('render2 (every card recounted if changed)', () => tessaryn.render2());
    time('nwords of the edited text', () => tessaryn.nwords(tessaryn.ws.beats[30].full + ' '));
    time('JSON.stringify of the whole project', () => JSON.stringify(tessaryn.ws.beats));
    time('projectJSON after one card changed', () => { tessaryn.ws.beats[30].full += 'a'; return tessaryn.projectJSON(tessaryn.ws.beats).length; });
    time('the same, string made flat', () => { tessaryn.ws.beats[30].full += 'a'; return tessaryn.projectJSON(tessaryn.ws.beats).slice(0, 10); });
    time('save(), in the page', () => { tessaryn.ws.beats[30].full += ''; tessaryn.save(); });
    return out;`);
  for (const [name, v] of Object.entries(parts)) console.log(`  ${name}: ${v.toFixed(2)} ms`);
  await app.exec("return globalThis.__tessarynFlush()");
  const stored = await app.exec("return JSON.stringify(tessaryn.ws.beats).length");
  console.log(`stored project after typing: ${(stored / 1048576).toFixed(1)} MB`);
} finally {
  await app.quit();
  cleanup(app.profile);
}
