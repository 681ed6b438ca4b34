// Peak memory of an import, per file size: a project JSON of N small
// cartouches (100,000 make about 3.5 MB) imported into a fresh app, from
// choosing the file to its cards committed. The peak is each process's own
// high-water mark (VmHWM: the host and the web view's processes) added up,
// with the start-up's peak beside it.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/import-memory.mjs
// SIZES=1000,10000,100000 sets the cartouche counts.
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { spawnSync } from "node:child_process";
import { KV_TOOL, childOf, cleanup, dbPath, descendantsOf, launch, until } from "../tests/e2e/harness.js";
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

function projectFile(path, count) {
  const cards = Array.from({ length: count }, (_, i) => ({ id: `c${i}`, t: `Scène ${i}` }));
  writeFileSync(path, JSON.stringify({ title: "Grand projet", type: "libre", cards }));
  return statSync(path).size;
}

console.log("import of a project JSON: peak resident memory, host + web view");
for (const count of SIZES) {
  const app = await launch({ width: 1400, height: 900 });
  try {
    const dir = join(app.profile.root, "files");
    mkdirSync(dir, { recursive: true });
    const path = join(dir, "grand.json");
    const bytes = projectFile(path, count);
    const pid = childOf(app.child.pid);
    const atStart = treeHighWater(pid);
    const t0 = performance.now();
    await chooseJson(app, path);
    await until(async () => (await app.exec("return tessaryn.ws.beats.length")) === count, "imported", 600000);
    // A new project is written once its cards are shown: until it is on disk.
    const file = await app.exec("return tessaryn.ws.PROJ_FILE");
    const stored = () => spawnSync(KV_TOOL, [dbPath(app.profile), "get", "qelm:ovr:" + file]).status === 0;
    await until(stored, "the project never reached the disk", 600000);
    await app.exec("return globalThis.__tessarynFlush()");
    const seconds = (performance.now() - t0) / 1000;
    const peak = treeHighWater(pid);
    const bound = 10 * bytes + atStart;
    console.log(`  ${String(count).padStart(7)} cartouches, file ${mb(bytes)}: ${seconds.toFixed(1)} s`);
    report("peak resident memory (start-up peak " + mb(atStart) + ")", mb(peak), "≤ 10 × file + start " + mb(bound), peak <= bound);
  } finally {
    await app.quit();
    cleanup(app.profile);
  }
}
