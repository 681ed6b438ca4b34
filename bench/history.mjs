// Version history figures.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/history.mjs
// 1. The word comparison of two 60,000-word versions differing in 1, 100 and
//    10,000 places, and of two with little in common (the same words drawn
//    in another order, as a chapter rewritten from scratch): in node (time,
//    peak memory of a process doing only that) and in the app's own engine
//    (time; growth of the web process's peak memory), then as the comparison
//    view draws it (time until its first part is painted, until all of it is,
//    the longest the window went without a frame meanwhile).
// 2. Opening the history of a cartouche with 25 versions of 5,000 words.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { childOf, cleanup, launch } from "../tests/e2e/harness.js";
import { report } from "./lib.mjs";

const WORDS = 60000;
const PLACES = [1, 100, 10000, "unrelated"];
const LEXICON = (
  "le la les un une des il elle marchait le long du quai mains dans poches ville respirait autour de lui " +
  "pluie port lettre phare frère soir matin silence voix porte fenêtre mer vent nuit lumière ombre pas"
).split(" ");

// A text of `words` words in lines of about 12, and a copy with `places` words replaced, spread evenly.
function versions(words, places, seed = 0) {
  const base = Array.from({ length: words }, (_, k) => LEXICON[(k * 7 + seed * 13 + (k >> 3)) % LEXICON.length]);
  const changed = [...base];
  for (let p = 0; p < places; p++) changed[Math.floor(((p + 0.5) * words) / places)] = "mot" + p;
  const join = (ws) => ws.map((w, k) => (k % 12 === 11 ? w + "\n" : w + " ")).join("").trim();
  return [join(base), join(changed)];
}

// Two texts of `words` words from the same lexicon in unrelated orders, in lines of about 12.
function unrelated(words) {
  const draw = (seed) =>
    Array.from({ length: words }, (_, k) => {
      let h = Math.imul(k ^ Math.imul(seed, 0x9e3779b9), 0x85ebca6b);
      h = Math.imul(h ^ (h >>> 13), 0xc2b2ae35);
      return LEXICON[((h ^ (h >>> 16)) >>> 0) % LEXICON.length] + (k % 12 === 11 ? "\n" : " ");
    })
      .join("")
      .trim();
  return [draw(1), draw(2)];
}
const pairOf = (places) => (places === "unrelated" ? unrelated(WORDS) : versions(WORDS, places));
const label = (places) => (places === "unrelated" ? "unrelated" : `${places} places`);

// One comparison alone in a fresh node process, so its peak memory is its own.
if (process.argv[2] === "--one") {
  const { diffWords } = await import("../ui/model/word-diff.js");
  const arg = process.argv[3];
  const [a, b] = pairOf(arg === "unrelated" ? arg : Number(arg));
  const before = process.memoryUsage().rss;
  const cpu0 = process.cpuUsage();
  const t0 = performance.now();
  const result = diffWords(a, b);
  const wall = performance.now() - t0;
  const cpu = process.cpuUsage(cpu0);
  const { left, right, simplified = false } = result;
  const marked = left.filter((t) => t.mark).length + right.filter((t) => t.mark).length;
  console.log(
    JSON.stringify({ wall, cpu: (cpu.user + cpu.system) / 1000, peak: process.resourceUsage().maxRSS * 1024, before, marked, simplified }),
  );
  process.exit(0);
}

const mb = (bytes) => (bytes / 1048576).toFixed(0) + " MB";
const ms = (v) => v.toFixed(0) + " ms";

console.log(`diffWords in node (${WORDS} words each, ${process.version}):`);
for (const places of PLACES) {
  const out = execFileSync(process.execPath, [fileURLToPath(import.meta.url), "--one", String(places)], { encoding: "utf8" });
  const r = JSON.parse(out);
  console.log(
    `  ${label(places)}: ${ms(r.wall)} (cpu ${ms(r.cpu)}), peak RSS ${mb(r.peak)} of which ${mb(r.peak - r.before)} for the comparison; ${r.marked} runs marked${r.simplified ? ", simplified" : ""}`,
  );
}

// The web process's peak resident memory (VmHWM), found among the app's children.
function webPeak(appPid) {
  for (const pid of readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (String(parent) !== String(appPid) || !readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("WebKitWebProcess")) continue;
      return Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) * 1024;
    } catch {
      // gone meanwhile
    }
  }
  return NaN;
}

const history = (count, words) =>
  Array.from({ length: count }, (_, v) => ({ ts: 1760000000000 - v * 3600000, full: versions(words, 40 + v, v)[1] }));
const pair = (places) => {
  const [a, b] = pairOf(places);
  return { id: "c_cmp" + places, p: "I", t: label(places), r: "", s: "[ÉCRIT]", x: "", full: b, hist: [{ ts: 2, full: b }, { ts: 1, full: a }] };
};
const cards = [
  { id: "c_big", p: "I", t: "Chapitre long", r: "", s: "[ÉCRIT]", x: "", full: versions(5000, 0)[0], hist: history(25, 5000) },
  ...PLACES.map(pair),
];
const app = await launch({
  store: {
    "qelm:idx": JSON.stringify([{ name: "Banc", file: "banc.js", type: "livre" }]),
    "qelm:cur": "banc.js",
    "qelm:ovr:banc.js": JSON.stringify(cards),
  },
  width: 1400,
  height: 900,
});
try {
  const appPid = childOf(app.child.pid);
  console.log("\ndiffWords in the app's engine:");
  for (const [k, places] of PLACES.entries()) {
    const before = webPeak(appPid);
    const wall = await app.exec(
      `const c = tessaryn.ws.beats[${k + 1}]; const [a, b] = [tessaryn.txtOf(c.hist[1].full), tessaryn.txtOf(c.hist[0].full)];
       const t = performance.now(); tessaryn.diffWords(a, b); return performance.now() - t;`,
    );
    console.log(`  ${label(places)}: ${ms(wall)}, web process peak memory +${mb(Math.max(0, webPeak(appPid) - before))}`);
  }

  console.log("\nthe comparison view (two 60,000-word versions ticked):");
  for (const [k, places] of PLACES.entries()) {
    await app.driver.manage().setTimeouts({ script: 600000 });
    const r = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       tessaryn.openHistory(${k + 1});
       let last = performance.now(), gap = 0, shown = 0;
       const t = performance.now();
       tessaryn.toggleCompare(1); tessaryn.toggleCompare(0);
       const sync = performance.now() - t;
       const frame = () => {
         const now = performance.now(); gap = Math.max(gap, now - last); last = now;
         if (!shown && document.querySelector('#editor .hv-diff .hv-block')) shown = now - t;
         const whole = shown && !document.querySelector('#editor .hv-wait');
         const simplified = Boolean(document.querySelector('#editor .hv-simplified'));
         if (whole) done({ shown, drawn: now - t, sync, gap, simplified }); else requestAnimationFrame(frame);
       };
       requestAnimationFrame(frame);`,
    );
    console.log(
      `  ${label(places)}: painted after ${ms(r.shown)}, whole after ${ms(r.drawn)} (${ms(r.sync)} before the first frame), longest frame gap ${ms(r.gap)}${r.simplified ? ", said simplified" : ""}`,
    );
    if (places === "unrelated") {
      report("unrelated 60,000 words: comparison painted", ms(r.shown), "≤ 1000 ms", r.shown <= 1000);
      report("  longest frame gap while comparing and drawing", ms(r.gap), "≤ 50 ms", r.gap <= 50);
    }
    await app.exec("tessaryn.closeHistory()");
  }

  console.log("\nopening the history of a cartouche with 25 versions of 5,000 words:");
  const times = [];
  for (let run = 0; run < 9; run++) {
    times.push(
      await app.exec(`const t = performance.now(); tessaryn.openHistory(0); const d = performance.now() - t; tessaryn.closeHistory(); return d;`),
    );
  }
  times.sort((a, b) => a - b);
  console.log(`  median ${times[4].toFixed(1)} ms, max ${times[8].toFixed(1)} ms (list and newest version drawn, 9 runs)`);
} finally {
  await app.quit();
  cleanup(app.profile);
}
