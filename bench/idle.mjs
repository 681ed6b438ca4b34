// What the app costs while the author only looks: CPU time and wake-ups of
// the host and of each web view process, over SECONDS with the window shown
// and nothing typed or playing, on an empty workspace and on the 25 MB novel.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/idle.mjs
// CPU from /proc/<pid>/stat (user + system ticks); wake-ups as the context
// switches of every thread (/proc/<pid>/task/*/status), a thread that sleeps
// and wakes switching at least once.
import { readFileSync, readdirSync } from "node:fs";
import { childOf, cleanup, descendantsOf, launch } from "../tests/e2e/harness.js";
import { novel, report, workspace } from "./lib.mjs";

const SECONDS = Number(process.env.SECONDS || 60);
const SETTLE_MS = 5000; // start-up work (the other projects, the start-up snapshot) done
const HZ = 100;

function sample(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const switches = new Map();
    for (const t of readdirSync(`/proc/${pid}/task`)) {
      try {
        const s = readFileSync(`/proc/${pid}/task/${t}/status`, "utf8");
        let n = 0;
        for (const m of s.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)/gm)) n += Number(m[1]);
        switches.set(t, n);
      } catch {
        // thread gone meanwhile
      }
    }
    const name = readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0].split("/").pop();
    return { name, ticks: Number(f[11]) + Number(f[12]), switches };
  } catch {
    return null;
  }
}

async function idle(label, store, prepare = async () => {}) {
  const app = await launch({ store, width: 1400, height: 900 });
  try {
    await prepare(app);
    await new Promise((r) => setTimeout(r, SETTLE_MS));
    const host = childOf(app.child.pid);
    const pids = [String(host), ...descendantsOf(host)];
    const before = new Map(pids.map((p) => [p, sample(p)]));
    await new Promise((r) => setTimeout(r, SECONDS * 1000));
    console.log(`${label} (${SECONDS} s, window shown, nothing moving):`);
    for (const p of pids) {
      const [a, b] = [before.get(p), sample(p)];
      if (!a || !b) continue;
      const cpu = ((b.ticks - a.ticks) * (1000 / HZ)) / SECONDS;
      // Threads that lived through the whole measure, and those started during it.
      let woke = 0;
      for (const [t, n] of b.switches) woke += n - (a.switches.get(t) ?? 0);
      const wakeups = woke / SECONDS;
      const who = p === host ? "host" : b.name;
      report(`${who} CPU`, `${cpu.toFixed(1)} ms/s`, "≤ 2 ms/s", cpu <= 2);
      console.log(`  ${(who + " wake-ups").padEnd(46)} ${wakeups.toFixed(1)}/s`);
    }
  } finally {
    await app.quit();
    cleanup(app.profile);
  }
}

await idle("empty workspace", undefined);
await idle("empty workspace, player shown with its tunnel", undefined, async (app) => {
  await app.exec("document.getElementById('outilsBtn').click(); document.querySelector('.tp-tab[data-tab=\"player\"]').click()");
  await app.exec("document.getElementById('waBigBtn').click()");
});
await idle("25 MB novel open", workspace([["roman.js", "Roman", novel(60, 25)]]));
