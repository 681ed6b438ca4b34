// Snapshot figures. First natively (tessaryn-backup-bench): the store
// writer's commit latency on a 25 MB workspace with and without a snapshot
// under way. Then in the real app on a novel of 60 cartouches, 150,000 words
// and 25 versions each: how long a snapshot asked by the page takes, and
// whether typing waits for it. Keys are typed into one cartouche, each waited
// for until the store has committed it ("enregistré ✓"), in rounds alone and
// rounds while the page asks for one snapshot after another.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -ac -noreset" node bench/backups.mjs
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { cleanup, dbPath, launch } from "../tests/e2e/harness.js";
import { By, Key } from "../tests/e2e/desk-helpers.js";
import { text } from "./lib.mjs";

const KEYS = Number(process.env.KEYS || 15); // per round
const ROUNDS = 6;
const CARDS = 60;
const WORDS = 150000;
const VERSIONS = 25;

function project() {
  const per = WORDS / CARDS;
  return Array.from({ length: CARDS }, (_, i) => ({
    id: "c_bench_" + i,
    p: ["I", "II", "III"][Math.floor(i / 20)],
    t: "Chapitre " + (i + 1),
    r: "",
    s: "[ÉCRIT]",
    x: "Résumé " + i,
    full: text(per, i),
    hist: Array.from({ length: VERSIONS }, (_, v) => ({ ts: 1760000000000 - v * 3600000, full: text(per - (v + 1) * 20, i + v) })),
  }));
}

const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil((p / 100) * xs.length) - 1)];
const fmt = (xs) =>
  xs.length
    ? `median ${pct(xs, 50).toFixed(1)} ms, p95 ${pct(xs, 95).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms (${xs.length})`
    : "none";
const take = (app, reason) =>
  app.exec(
    `const t = performance.now();
     return window.webkit.messageHandlers.tessaryn.postMessage(JSON.stringify({ op: "backup.take", reason: arguments[0] }))
       .then((r) => ({ ...JSON.parse(r), ms: performance.now() - t }));`,
    reason,
  );

const native = join(resolve(import.meta.dirname, ".."), process.env.TESSARYN_BUILD || "build", "host/backups/tessaryn-backup-bench");
if (existsSync(native)) {
  const scratch = mkdtempSync(join(tmpdir(), "tessaryn-backup-bench-"));
  console.log("== store writer, natively");
  spawnSync(native, [join(scratch, "data"), "25", "8"], { stdio: "inherit" });
  rmSync(scratch, { recursive: true, force: true });
}

console.log("== in the app");
const json = JSON.stringify(project());
const app = await launch({
  store: {
    "qelm:idx": JSON.stringify([{ name: "Banc d'essai", file: "banc.js", type: "livre" }]),
    "qelm:cur": "banc.js",
    "qelm:ovr:banc.js": json,
  },
  width: 1400,
  height: 900,
});
const folder = join(dirname(dbPath(app.profile)), "sauvegardes");

try {
  console.log(`project: ${CARDS} cartouches, ${WORDS} words, ${VERSIONS} versions each, ${(json.length / 1048576).toFixed(1)} MB of JSON`);
  console.log(`workspace on disk: ${(statSync(dbPath(app.profile)).size / 1048576).toFixed(1)} MB`);

  // Snapshots alone: the start-up one is done first, then each holds a change.
  const alone = [];
  for (let i = 0; i < 3; i++) {
    await app.exec("tessaryn.ws.beats[0].t = 'seul ' + arguments[0]; return tessaryn.save();", i);
    const r = await take(app, "banc");
    if (!r.ok) throw new Error(JSON.stringify(r.error));
    alone.push(r.ms);
  }
  console.log(`snapshot asked by the page, nothing else going on: ${fmt(alone)}`);

  await app.driver.findElement(By.css('#list .card[data-i="30"] .card-head')).click();
  const area = await app.driver.findElement(By.id("e_full"));
  await area.click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
  await app.exec(`
    const log = (globalThis.__keyLog = []);
    let cur = null;
    window.addEventListener('keydown', (e) => { cur = { key: e.timeStamp }; log.push(cur); }, true);
    document.addEventListener('input', () => {
      const entry = cur;
      globalThis.__tessarynFlush().then(() => { entry.committed = performance.now(); });
    });`);

  const typeKeys = async () => {
    await app.exec("__keyLog.length = 0");
    for (let k = 0; k < KEYS; k++) {
      await app.driver.actions().sendKeys(k % 6 === 5 ? " " : "a").perform();
      await app.driver.wait(() => app.exec("const l = __keyLog; return l.length && l[l.length - 1].committed !== undefined"), 10000);
    }
    return app.exec("return __keyLog");
  };

  // Rounds typed alone and rounds typed while the page asks for one snapshot
  // after another, alternated so that the machine's other work weighs on both.
  await app.exec(`
    const loop = (globalThis.__snaps = { on: false, ms: [], failed: 0, spans: [], running: null });
    (async () => {
      for (;;) {
        if (!loop.on) { await new Promise((r) => setTimeout(r, 10)); continue; }
        const t = performance.now();
        loop.running = t;
        const r = JSON.parse(await window.webkit.messageHandlers.tessaryn.postMessage(JSON.stringify({ op: "backup.take", reason: "banc" })));
        loop.running = null;
        loop.ms.push(performance.now() - t);
        loop.spans.push([t, performance.now()]);
        if (!r.ok) loop.failed++;
      }
    })();`);
  const quiet = [];
  const busy = [];
  for (let round = 0; round < ROUNDS; round++) {
    const during = round % 2 === 1;
    await app.exec("__snaps.on = arguments[0]", during);
    const log = await typeKeys();
    (during ? busy : quiet).push(...log);
    await app.exec("__snaps.on = false");
    await app.driver.wait(() => app.exec("return __snaps.running === null"), 60000);
  }
  const snaps = await app.exec("return __snaps");
  const inside = (e) => snaps.spans.some(([a, b]) => e.committed >= a && e.key <= b);
  console.log(`key → committed, no snapshot: ${fmt(quiet.map((e) => e.committed - e.key))}`);
  console.log(`key → committed, while snapshots are taken: ${fmt(busy.map((e) => e.committed - e.key))}`);
  console.log(`  keys whose commit overlapped a snapshot: ${fmt(busy.filter(inside).map((e) => e.committed - e.key))}`);
  console.log(`snapshots taken meanwhile: ${snaps.ms.length} (${snaps.failed} failed), each ${fmt(snaps.ms)}`);
  const kept = existsSync(folder) ? readdirSync(folder).filter((f) => f.endsWith(".sauvegarde")).length : 0;
  let bytes = 0;
  if (existsSync(folder))
    for (const entry of readdirSync(folder, { withFileTypes: true, recursive: true }))
      if (entry.isFile()) bytes += statSync(join(entry.parentPath ?? entry.path, entry.name)).size;
  console.log(`snapshots kept: ${kept}, ${(bytes / 1048576).toFixed(1)} MB for all of them (bench/backup_space.mjs: disk used)`);
} finally {
  await app.quit();
  cleanup(app.profile);
}
