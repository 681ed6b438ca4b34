// Peak memory of an import, per file size: a project JSON of N small
// cartouches (100,000 make about 3.5 MB) imported into a fresh app, from
// choosing the file to its cards committed. The peak is each process's own
// high-water mark (VmHWM: the host and the web view's processes) added up,
// with the start-up's peak beside it. Goal: what the import adds to the
// start-up's peak stays within 10 × the file's size + 265 MB (100,000
// cartouches from 3.5 MB: 300 MB).
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/import-memory.mjs
// SIZES=1000,10000,100000 sets the cartouche counts.
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import assert from "node:assert/strict";
import { childOf, cleanup, descendantsOf, launch, until } from "../tests/e2e/harness.js";
import { chooseJson } from "../tests/e2e/workspace-helpers.js";
import { mb, report } from "./lib.mjs";

const SIZES = (process.env.SIZES || "1000,10000,100000").split(",").map(Number);

function highWater(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("VmHWM:"));
    return Number(line.split(/\s+/)[1]) * 1024;
  } catch {
    return 0; // gone meanwhile
  }
}

const treeHighWater = (pid) => [pid, ...descendantsOf(pid)].reduce((sum, p) => sum + highWater(p), 0);
const eachHighWater = (pid) => [pid, ...descendantsOf(pid)].map((p) => mb(highWater(p))).join(" + ");

function projectFile(path, count, title) {
  const cards = Array.from({ length: count }, (_, i) => ({ id: `c${i}`, t: `Scène ${i}` }));
  writeFileSync(path, JSON.stringify({ title, type: "libre", cards }));
  return statSync(path).size;
}

console.log("import of a project JSON: peak resident memory, host + web view");
// As a new project (another title), or over the current one (its own title).
for (const [count, over] of SIZES.flatMap((n) => [[n, false], [n, true]])) {
  const app = await launch({ width: 1400, height: 900 });
  try {
    const dir = join(app.profile.root, "files");
    mkdirSync(dir, { recursive: true });
    const path = join(dir, "grand.json");
    const current = await app.exec("return tessaryn.ws.PROJ_LIST.find((e) => e.file === tessaryn.ws.PROJ_FILE)?.name");
    const bytes = projectFile(path, count, over ? current : "Grand projet");
    const pid = childOf(app.child.pid);
    const atStart = treeHighWater(pid);
    const t0 = performance.now();
    await chooseJson(app, path);
    await until(async () => (await app.exec("return tessaryn.ws.beats.length")) === count, "imported", 600000);
    // A new project is written once its cards are shown: until it is on disk.
    const file = await app.exec("return tessaryn.ws.PROJ_FILE");
    const sent = () => app.exec("return tessarynStore.getItem(arguments[0]) !== null", "qelm:order:" + file);
    await until(sent, "the project was never written", 600000);
    assert.equal(await app.exec("return tessarynStore.flush()"), true, "the project is committed");
    const seconds = (performance.now() - t0) / 1000;
    // What follows the commit (the timeline drawn, the stored text adopted).
    await app.exec("return new Promise((r) => requestAnimationFrame(() => setTimeout(r, 2000)))");
    const peak = treeHighWater(pid);
    if (process.env.EACH) console.log("    host + its processes: " + eachHighWater(pid));
    const bound = atStart + 10 * bytes + 265 * 1048576;
    console.log(`  ${String(count).padStart(7)} cartouches, file ${mb(bytes)}, ${over ? "over the current project" : "as a new project"}: ${seconds.toFixed(1)} s`);
    report("peak resident memory (start-up peak " + mb(atStart) + ")", mb(peak), "≤ start + 10 × file + 265 MB = " + mb(bound), peak <= bound);
  } finally {
    await app.quit();
    cleanup(app.profile);
  }
}
