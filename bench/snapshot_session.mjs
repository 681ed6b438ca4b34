// What automatic snapshots cost a session, on the 25 MB novel in the real
// app: the workspace bytes the snapshot thread reads at start-up and the
// bytes the snapshots folder gains by the end of the session, for sessions
// that change nothing and for one that types a letter.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/snapshot_session.mjs
// The snapshot thread is the host's only thread at niceness 10; what it
// reads is its rchar (/proc/<pid>/task/<tid>/io), cached or not: the
// workspace when it takes a snapshot, and the chunks of the snapshots when
// it checks them in the background. A closing snapshot is taken after that
// thread has ended, on the main thread: it shows as the time closing takes.
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { childOf, cleanup, dbPath, endAsSession, launch, makeProfile } from "../tests/e2e/harness.js";
import { By } from "../tests/e2e/desk-helpers.js";
import { folderBytes, hostCall, mb, novel, report, workspace } from "./lib.mjs";

const SESSIONS = Number(process.env.SESSIONS || 5);
const SNAPSHOT_NICENESS = 10;


function snapshotThreadReads(pid) {
  let total = 0;
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    try {
      const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8");
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[16]) !== SNAPSHOT_NICENESS) continue;
      const io = readFileSync(`/proc/${pid}/task/${tid}/io`, "utf8");
      total += Number(io.match(/^rchar:\s+(\d+)/m)[1]);
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

const call = hostCall;

// One session: start, the start-up snapshot's work done, `during`, close.
async function session(options, during = async () => {}) {
  const folder = join(dirname(dbPath(options.profile)), "sauvegardes");
  const at = folderBytes(folder);
  const app = await launch({ ...options, width: 1400, height: 900 });
  await call(app, "backup.notices", { wait: true });
  const read = snapshotThreadReads(childOf(app.child.pid));
  await during(app);
  const closing = Date.now();
  await endAsSession(app, 60000);
  return { profile: app.profile, read, added: folderBytes(folder) - at, closed: Date.now() - closing };
}

const store = workspace([["roman.js", "Roman", novel(60, 25, "n")]]);
const profile = makeProfile();
const first = await session({ profile, store });
try {
  console.log(`25 MB novel: first session reads ${mb(first.read)}, its snapshots take ${mb(first.added)}`);
  const quiet = [];
  for (let i = 0; i < SESSIONS; i++) quiet.push(await session({ profile }));
  const typed = await session({ profile }, async (app) => {
    await app.driver.findElement(By.css('#list .card[data-i="3"] .card-head')).click();
    await app.driver.findElement(By.id("e_full")).sendKeys("a");
    await app.driver.wait(() => app.exec("return document.getElementById('save').textContent === 'enregistré ✓'"), 10000);
  });
  const after = await session({ profile });
  const most = (xs, key) => Math.max(...xs.map((x) => x[key]));
  report(`${SESSIONS} sessions without change: read, worst`, mb(most(quiet, "read")), "no whole read", most(quiet, "read") < 1048576);
  report(`${SESSIONS} sessions without change: written, worst`, mb(most(quiet, "added")), "0", most(quiet, "added") === 0);
  console.log(`  sessions without change: closing took ${quiet.map((q) => q.closed + " ms").join(", ")}`);
  console.log(`  a session typing one letter: read ${mb(typed.read)} at start, snapshots gain ${mb(typed.added)}, closing took ${typed.closed} ms`);
  console.log(`  the session after it: read ${mb(after.read)}, snapshots gain ${mb(after.added)}, closing took ${after.closed} ms`);
} finally {
  cleanup(profile);
}
