// What the benchmarks share: novel-shaped projects, process figures from
// /proc, the bare WebKitGTK window, and printing a figure beside its goal.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync } from "node:fs";
import { join, resolve } from "node:path";

const ROOT = resolve(import.meta.dirname, "..");

const LEXICON = (
  "le la les un une des il elle marchait le long du quai mains dans poches ville respirait autour de lui " +
  "pluie port lettre phare frère soir matin silence voix porte fenêtre mer vent nuit lumière ombre pas"
).split(" ");

// One cartouche's text: paragraphs of about 80 words as the area writes them.
export function text(words, seed) {
  const paras = [];
  let line = [];
  for (let k = 0; k < words; k++) {
    line.push(LEXICON[(k * 7 + seed * 13 + (k >> 3)) % LEXICON.length]);
    if (line.length === 80 || k === words - 1) {
      paras.push("<div>" + line.join(" ") + ".</div>");
      line = [];
    }
  }
  return paras.join("");
}

// A novel of `cards` cartouches with 25 versions each, about `megabytes` of JSON.
export function novel(cards, megabytes, tag = "") {
  const VERSIONS = 25;
  // About 5.35 bytes of stored JSON per word, each text stored 26 times.
  const per = Math.max(40, Math.round((megabytes * 1048576) / (cards * (VERSIONS + 1) * 5.35)));
  return Array.from({ length: cards }, (_, i) => {
    const hist = Array.from({ length: VERSIONS }, (_, v) => ({ ts: 1760000000000 - v * 3600000, full: text(per - (v + 1) * 5, i) }));
    const s = ["[ÉCRIT]", "[ESQUISSÉ]", "[À DÉVELOPPER]", "[À AJOUTER]"][i % 4];
    return { id: `c_${tag}${i}`, p: ["I", "II", "III"][i % 3], t: "Chapitre " + (i + 1), r: "", s, x: "Résumé " + i, full: text(per, i), hist };
  });
}

// The store of a workspace: `projects` is a list of [file, name, cards]; the first is current.
export function workspace(projects) {
  const store = {
    "qelm:idx": JSON.stringify(projects.map(([file, name]) => ({ name, file, type: "roman" }))),
    "qelm:cur": projects[0][0],
    "qelm:migrated2": "1",
  };
  for (const [file, , cards] of projects) store["qelm:ovr:" + file] = JSON.stringify(cards);
  return store;
}

export const mb = (bytes) => (bytes / 1048576).toFixed(1) + " MB";
export const ms = (x) => x.toFixed(1) + " ms";
export const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil((p / 100) * xs.length) - 1)];
export const median = (xs) => pct(xs, 50);

// "  label: figure   (goal: …) met|NOT met"
export function report(label, figure, goal, met) {
  console.log(`  ${label.padEnd(46)} ${figure.padEnd(22)} goal ${goal.padEnd(26)} ${met ? "met" : "NOT met"}`);
}

// Bytes the process has caused to be written to disk so far.
export function writeBytes(pid) {
  const line = readFileSync(`/proc/${pid}/io`, "utf8").split("\n").find((l) => l.startsWith("write_bytes:"));
  return Number(line.split(/\s+/)[1]);
}

function childrenOf(pid) {
  const out = [];
  for (const name of readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === Number(pid)) out.push(name);
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

// Bytes of every file under `folder` (0 when it does not exist).
export function folderBytes(folder) {
  if (!existsSync(folder)) return 0;
  let total = 0;
  for (const entry of readdirSync(folder, { withFileTypes: true, recursive: true }))
    if (entry.isFile()) total += statSync(join(entry.parentPath ?? entry.path, entry.name)).size;
  return total;
}

// One request to the host, as the page sends it; resolves with the reply.
export const hostCall = (app, op, fields = {}) =>
  app.exec(
    "return window.webkit.messageHandlers.tessaryn.postMessage(JSON.stringify({ ...arguments[1], op: arguments[0] })).then(JSON.parse)",
    op,
    fields,
  );

// User and system clock ticks (10 ms) used so far by the processes `pids`.
export function treeTicks(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const f = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = f.slice(f.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // gone meanwhile
    }
  }
  return ticks;
}

// Proportional set size of a process and all its descendants, in bytes.
export function treePss(pid) {
  let total = 0;
  const queue = [String(pid)];
  while (queue.length) {
    const p = queue.shift();
    try {
      const line = readFileSync(`/proc/${p}/smaps_rollup`, "utf8").split("\n").find((l) => l.startsWith("Pss:"));
      total += Number(line.split(/\s+/)[1]) * 1024;
    } catch {
      // gone meanwhile
    }
    queue.push(...childrenOf(p));
  }
  return total;
}

const HZ = 100; // clock ticks per second of /proc/<pid>/stat
// When the process started, as epoch milliseconds (10 ms resolution).
export function processStartEpoch(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const startTicks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  return Date.now() - uptime * 1000 + (startTicks / HZ) * 1000;
}

// Builds the bare window next to the app's build.
export const bareWindowBinary = () => helperBinary("bare_window", ["webkit2gtk-4.1", "gtk+-3.0"]);

// Builds one of the benchmarks' small C helpers next to the app's build.
export function helperBinary(name, packages) {
  const out = join(ROOT, process.env.TESSARYN_BUILD || "build", "bench", name);
  const source = join(ROOT, "bench", name + ".c");
  if (!existsSync(out) || statSync(out).mtimeMs < statSync(source).mtimeMs) {
    mkdirSync(join(out, ".."), { recursive: true });
    const flags = execFileSync("pkg-config", ["--cflags", "--libs", ...packages], { encoding: "utf8" });
    execFileSync("sh", ["-c", `cc -O2 -o '${out}' '${source}' ${flags}`], { stdio: "inherit" });
  }
  return out;
}

// Starts the bare window with `env`; resolves once its page is ready, with
// { pid, startup (ms from process start to ready), stop() }.
export function startBareWindow(env) {
  const child = spawn(bareWindowBinary(), [], { env, stdio: ["ignore", "pipe", "ignore"] });
  return new Promise((ok, fail) => {
    child.once("exit", () => fail(new Error("the bare window ended")));
    child.stdout.once("data", (d) => {
      const ready = Number(String(d).trim().split("\n")[0]);
      ok({
        pid: child.pid,
        startup: ready - processStartEpoch(child.pid),
        stop: () => new Promise((r) => (child.once("exit", r), child.kill("SIGTERM"))),
      });
    });
  });
}
