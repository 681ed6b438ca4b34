// Disk used by automatic snapshots. First natively (tessaryn-backup-space):
// a 25 MB novel whose letters are drawn at random, so compression hides
// nothing of what snapshots share. Then in the real app on the 25 MB novel
// (60 cartouches, 25 versions each): 20 cartouches deleted in a row, each
// after the snapshot the command takes first, then starts with nothing
// changed (each waited for until its start-up snapshot is done).
//   TESSARYN_BUILD=build xvfb-run -n 92 -s "-screen 0 1920x1200x24 -noreset" node bench/backup_space.mjs
// The previous layout's figures: TESSARYN_BINARY=<older build>/host/tessaryn, STARTS=10.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { cleanup, dbPath, endAsSession, launch } from "../tests/e2e/harness.js";
import { folderBytes, hostCall, mb, novel, report, workspace } from "./lib.mjs";

const DELETIONS = 20;
const STARTS = Number(process.env.STARTS || 10);

const native = join(resolve(import.meta.dirname, ".."), process.env.TESSARYN_BUILD || "build", "host/backups/tessaryn-backup-space");
if (existsSync(native) && !process.env.TESSARYN_BINARY) {
  const scratch = mkdtempSync(join(tmpdir(), "tessaryn-backup-space-"));
  console.log("== natively, letters at random");
  spawnSync(native, [join(scratch, "data")], { stdio: "inherit" });
  rmSync(scratch, { recursive: true, force: true });
}


const call = hostCall;

const close = (app) => endAsSession(app, 60000);

console.log("== in the app, the 25 MB novel");
const store = workspace([["roman.js", "Roman", novel(60, 25, "n")]]);
let app = await launch({ store, width: 1400, height: 900 });
const folder = join(dirname(dbPath(app.profile)), "sauvegardes");
try {
  console.log(`workspace on disk: ${mb(statSync(dbPath(app.profile)).size)}`);
  // The start-up snapshot is done once the notices waiting on it are answered.
  await call(app, "backup.notices", { wait: true });
  const first = folderBytes(folder);
  console.log(`first snapshot: ${mb(first)}`);
  const times = [];
  for (let i = 0; i < DELETIONS; i++) {
    const t = Date.now();
    const taken = await call(app, "backup.take", { reason: "suppression-carte" });
    if (!taken.ok) throw new Error(JSON.stringify(taken.error));
    times.push(Date.now() - t);
    await app.exec("tessaryn.ws.beats.splice(20, 1); return tessaryn.save();");
  }
  const deletions = folderBytes(folder) - first;
  times.sort((a, b) => a - b);
  console.log(`snapshot asked before each deletion: median ${times[times.length >> 1]} ms`);
  await close(app);
  const closed = folderBytes(folder);
  const starts = [];
  for (let i = 0; i < STARTS; i++) {
    app = await launch({ profile: app.profile, width: 1400, height: 900 });
    await call(app, "backup.notices", { wait: true });
    await close(app);
    starts.push(folderBytes(folder));
  }
  const added = (starts.at(-1) ?? closed) - closed;
  report(`${DELETIONS} deletions in a row add`, `${mb(deletions)} (${mb(deletions / DELETIONS)} each)`, "<= 60 MB", deletions <= 60 * 1048576);
  report(`${STARTS} starts without changes add`, mb(added), `<= ${(STARTS / 100).toFixed(2)} MB (1 MB / 100)`, added <= (STARTS / 100) * 1048576);
  console.log(`snapshots folder at the end: ${mb(folderBytes(folder))}`);
} finally {
  await app.quit().catch(() => {});
  cleanup(app.profile);
}
