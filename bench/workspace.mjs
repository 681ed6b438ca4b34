// Workspace figures: start-up time on an empty store and with a 20 MB
// project, and the cost of one save of a 1 MB and of a 20 MB project.
//   xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/workspace.mjs
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { App, BINARY, cleanup, launch, makeProfile, seedStore } from "../tests/e2e/harness.js";

const RUNS = Number(process.env.RUNS || 7);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => x.toFixed(1) + " ms";

// A project of about `bytes` of stored JSON shaped like a novel: 60
// cartouches, each with 25 versions of its text.
function project(bytes) {
  const CARDS = 60;
  const VERSIONS = 25;
  const para = "<div>Il marchait le long du quai, les mains dans les poches, et la ville respirait autour de lui.</div>";
  const perText = Math.max(1, Math.round(bytes / (CARDS * (VERSIONS + 1)) / para.length));
  const full = para.repeat(perText);
  const cards = Array.from({ length: CARDS }, (_, i) => ({
    id: "c_" + i,
    p: "I",
    t: "Chapitre " + (i + 1),
    r: "",
    s: "[ÉCRIT]",
    x: "",
    full,
    hist: Array.from({ length: VERSIONS }, (_, v) => ({ ts: 1700000000000 + v, full })),
  }));
  return JSON.stringify(cards);
}

const HZ = 100; // clock ticks per second of /proc/<pid>/stat
// When the process started, as epoch milliseconds (10 ms resolution).
function processStartEpoch(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const startTicks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  return Date.now() - uptime * 1000 + (startTicks / HZ) * 1000;
}

// Process start to the start-up sequence done, as the page's own clock tells it.
async function startupTime(profile) {
  const app = new App(profile);
  await app.start();
  const pid = spawnSync("pgrep", ["-n", "-f", BINARY + " --automation"], { encoding: "utf8" }).stdout.trim();
  const started = processStartEpoch(pid);
  const ready = await app.exec(
    "return performance.timeOrigin + Number(document.documentElement.dataset.readyAt)",
  );
  await app.quit();
  return ready - started;
}

async function startups(label, values) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const profile = makeProfile();
    if (values) seedStore(profile, values);
    times.push(await startupTime(profile));
    cleanup(profile);
  }
  console.log(`start-up, ${label}: median ${ms(median(times))} (min ${ms(Math.min(...times))}, max ${ms(Math.max(...times))})`);
}

async function saves(label, json) {
  const app = await launch({ store: { "qelm:ovr:nouveau-projet.js": json } });
  const page = [];
  const committed = [];
  for (let i = 0; i < RUNS * 2; i++) {
    const [inPage, done] = await app.driver.executeAsyncScript(`
      const finish = arguments[arguments.length - 1];
      tessaryn.ws.beats[0].t = 'Titre ' + Math.random();
      const t0 = performance.now();
      const pending = tessaryn.save();
      const t1 = performance.now();
      pending.then(() => finish([t1 - t0, performance.now() - t0]));`);
    page.push(inPage);
    committed.push(done);
  }
  console.log(`save, ${label}: in the page ${ms(median(page))}, until committed ${ms(median(committed))} (medians of ${page.length})`);
  await app.quit();
  cleanup(app.profile);
}

const oneMB = project(1 << 20);
const twentyMB = project(20 << 20);
console.log(`projects: ${(oneMB.length / 1048576).toFixed(1)} MB and ${(twentyMB.length / 1048576).toFixed(1)} MB of JSON`);
await startups("empty store", null);
await startups("20 MB project", { "qelm:ovr:nouveau-projet.js": twentyMB });
await saves("1 MB project", oneMB);
await saves("20 MB project", twentyMB);
