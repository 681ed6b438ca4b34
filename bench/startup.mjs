// Start-up and memory beside a bare WebKitGTK window measured in the same run:
// an empty store, the 25 MB novel, and a 100 MB workspace (four such novels
// and one of 200 cartouches).
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/startup.mjs
// Start-up: process start to the page's ready mark. Memory: proportional set
// size of the process and its web processes, once everything has arrived.
import { copyFileSync, mkdirSync } from "node:fs";
import { dirname } from "node:path";
import { App, childOf, cleanup, dbPath, makeProfile, seedStore } from "../tests/e2e/harness.js";
import { mb, median, ms, novel, processStartEpoch, report, startBareWindow, treePss, workspace } from "./lib.mjs";

const RUNS = Number(process.env.RUNS || 3);
const SETTLE_MS = 1500;

const pause = (t) => new Promise((r) => setTimeout(r, t));

async function bare() {
  const env = new App(makeProfile()).env();
  const window = await startBareWindow(env);
  await pause(SETTLE_MS);
  const pss = treePss(window.pid);
  await window.stop();
  return { startup: window.startup, pss };
}

// Each workspace is written once; every run starts on a fresh copy of it.
const seeded = new Map();
function profileWith(store) {
  const profile = makeProfile();
  if (!store) return profile;
  if (!seeded.has(store)) {
    const template = makeProfile();
    seedStore(template, store);
    seeded.set(store, template);
  }
  mkdirSync(dirname(dbPath(profile)), { recursive: true });
  copyFileSync(dbPath(seeded.get(store)), dbPath(profile));
  return profile;
}

async function tessaryn(store) {
  const profile = profileWith(store);
  const app = new App(profile);
  await app.start();
  await app.driver.manage().setTimeouts({ script: 600000 });
  const pid = childOf(app.child.pid);
  const started = processStartEpoch(pid);
  const ready = await app.exec("return performance.timeOrigin + Number(document.documentElement.dataset.readyAt)");
  // What the page reads after its first frame (word counts it lacked) is
  // done before memory is taken; the rest stays on disk until read.
  const arrived = await app.exec(`return globalThis.__tessarynFlush().then(() => performance.timeOrigin + performance.now());`);
  await pause(SETTLE_MS);
  const pss = treePss(pid);
  await app.quit();
  cleanup(profile);
  return { startup: ready - started, arrived: arrived - started, pss };
}

const theNovel = novel(60, 25, "n");
const novelStore = workspace([["roman.js", "Roman", theNovel]]);
const novelBytes = novelStore["qelm:ovr:roman.js"].length;
const bigStore = workspace([
  ["roman.js", "Roman", theNovel],
  ["deux.js", "Deux", novel(60, 25, "b")],
  ["trois.js", "Trois", novel(60, 25, "c")],
  ["quatre.js", "Quatre", novel(60, 25, "d")],
  ["long.js", "Long", novel(200, 8, "e")],
]);
const bigBytes = Object.values(bigStore).reduce((n, v) => n + v.length, 0);
console.log(`novel: ${mb(novelBytes)} of JSON; workspace: ${mb(bigBytes)} in 5 projects (the novel open)`);

const cases = [
  ["bare WebKitGTK window", () => bare()],
  ["Tessaryn, empty store", () => tessaryn(null)],
  ["Tessaryn, 25 MB novel", () => tessaryn(novelStore)],
  ["Tessaryn, 100 MB workspace", () => tessaryn(bigStore)],
];
const results = Object.fromEntries(cases.map(([name]) => [name, []]));
for (let run = 0; run < RUNS; run++) for (const [name, measure] of cases) results[name].push(await measure());
for (const template of seeded.values()) cleanup(template);

const fig = (name, field) => median(results[name].map((r) => r[field]));
for (const [name] of cases) {
  const arrived = results[name][0].arrived !== undefined ? `, everything read ${ms(fig(name, "arrived"))}` : "";
  console.log(`${name}: start-up ${ms(fig(name, "startup"))}${arrived}, memory ${mb(fig(name, "pss"))} (medians of ${RUNS})`);
}
const bareStart = fig("bare WebKitGTK window", "startup");
const barePss = fig("bare WebKitGTK window", "pss");
console.log("goals:");
const over = (name) => fig(name, "startup") - bareStart;
report("start-up over bare, empty store", ms(over("Tessaryn, empty store")), "≤ 200 ms", over("Tessaryn, empty store") <= 200);
report("start-up over bare, 25 MB novel", ms(over("Tessaryn, 25 MB novel")), "(≤ 1000 ms at 100 MB)", over("Tessaryn, 25 MB novel") <= 1000);
report("start-up over bare, 100 MB workspace", ms(over("Tessaryn, 100 MB workspace")), "≤ 1000 ms", over("Tessaryn, 100 MB workspace") <= 1000);
const pssOver = (name) => fig(name, "pss") - barePss;
report("memory over bare, empty store", mb(pssOver("Tessaryn, empty store")), "≤ 60 MB", pssOver("Tessaryn, empty store") <= 60 * 1048576);
report("memory over bare, 25 MB novel open", mb(pssOver("Tessaryn, 25 MB novel")), `≤ 3 × ${mb(novelBytes)}`, pssOver("Tessaryn, 25 MB novel") <= 3 * novelBytes);
report("memory over bare, 100 MB workspace", mb(pssOver("Tessaryn, 100 MB workspace")), "(no goal)", true);
