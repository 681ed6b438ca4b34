// What the app costs while the author only looks: CPU time and wake-ups of
// the host and of each web view process, over SECONDS with nothing typed:
// the window shown with nothing moving (an empty workspace, the 25 MB novel,
// the player after a track was paused); the big visualiser breathing, as it
// does while shown; the same window left for another one (past the rest
// delay) and minimised.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/idle.mjs
// CPU from /proc/<pid>/stat (user + system ticks); wake-ups as the context
// switches of every thread (/proc/<pid>/task/*/status), a thread that sleeps
// and wakes switching at least once. Under Xvfb no window manager runs: the
// window is minimised as a window manager does it (unmapped), and left by
// giving the keyboard away (tests/e2e/x11-input.py).
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { childOf, cleanup, descendantsOf, launch } from "../tests/e2e/harness.js";
import { writeWav } from "../tests/e2e/audio-files.js";
import { windowsOf, windowInput } from "../tests/e2e/x11.js";
import { novel, report, workspace } from "./lib.mjs";

const SECONDS = Number(process.env.SECONDS || 60);
const SETTLE_MS = 5000; // start-up work (the other projects, the start-up snapshot) done
const REST_MS = 31000; // the window left this long: what only moves to be watched rests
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
    const threadName = (t) => {
      try {
        return readFileSync(`/proc/${pid}/task/${t}/comm`, "utf8").trim();
      } catch {
        return "?";
      }
    };
    return { name, ticks: Number(f[11]) + Number(f[12]), switches, threadName };
  } catch {
    return null;
  }
}

async function idle(label, store, prepare = async () => {}, { goal = true, settle = SETTLE_MS } = {}) {
  const app = await launch({ store, width: 1400, height: 900 });
  try {
    await prepare(app);
    await new Promise((r) => setTimeout(r, settle));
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
      if (goal) report(`${who} CPU`, `${cpu.toFixed(1)} ms/s`, "≤ 2 ms/s", cpu <= 2);
      else console.log(`  ${(who + " CPU").padEnd(46)} ${cpu.toFixed(1)} ms/s`);
      // The threads that woke most, by name.
      const byName = new Map();
      for (const [t, n] of b.switches) {
        const name = b.threadName(t);
        byName.set(name, (byName.get(name) || 0) + n - (a.switches.get(t) ?? 0));
      }
      const top = [...byName].filter(([, n]) => n > 0).sort((x, y) => y[1] - x[1]).slice(0, 4);
      const threads = top.map(([name, n]) => `${name} ${(n / SECONDS).toFixed(2)}`).join(", ");
      console.log(`  ${(who + " wake-ups").padEnd(46)} ${wakeups.toFixed(2)}/s${threads ? `  (${threads})` : ""}`);
    }
  } finally {
    await app.quit();
    cleanup(app.profile);
  }
}

const player = async (app) => {
  await app.exec("document.getElementById('outilsBtn').click(); document.querySelector('.tp-tab[data-tab=\"player\"]').click()");
};
const tunnel = async (app) => {
  await player(app);
  await app.exec("document.getElementById('waBigBtn').click()");
};
// A track played a moment, then paused: the small spectrum has run.
const pausedTrack = async (app) => {
  await player(app);
  const wav = writeWav(join(app.profile.root, "files"), "Nocturne.wav", { seconds: 60, hz: 440, rate: 8000 });
  await app.driver.findElement(By.id("waFile")).sendKeys(wav);
  await app.driver.wait(() => app.exec("return !tessaryn.player.audio().paused && tessaryn.player.audio().currentTime > 1"), 20000);
  await app.exec("tessaryn.player.audio().pause()");
};
const input = (app, command) => windowInput(windowsOf(childOf(app.child.pid))[0].id, command);
const left = (prepare) => async (app) => {
  await prepare(app);
  input(app, "restore");
  input(app, "unfocus");
};
const minimised = (prepare) => async (app) => {
  await prepare(app);
  input(app, "minimise");
};

await idle("empty workspace", undefined);
await idle("25 MB novel open", workspace([["roman.js", "Roman", novel(60, 25)]]));
await idle("a track played, then paused", undefined, pausedTrack);
await idle("the big visualiser breathing, as it does while shown", undefined, tunnel, { goal: false });
await idle("the same, window left for another one", undefined, left(tunnel), { settle: REST_MS });
await idle("the same, window minimised", undefined, minimised(tunnel));
await idle("a track played and paused, the visualiser shown, window minimised", undefined, minimised(async (app) => {
  await pausedTrack(app);
  await app.exec("document.getElementById('waBigBtn').click()");
}));
