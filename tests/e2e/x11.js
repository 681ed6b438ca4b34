// The app's windows as the X server sees them (Xvfb runs no window manager),
// and what the author's desktop would do to them.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { ARTIFACTS } from "./harness.js";

const run = (cmd, args) => spawnSync(cmd, args, { encoding: "utf8" }).stdout || "";

// Top-level windows with a name, top of the stack first.
export function topLevels() {
  const out = run("xwininfo", ["-root", "-children", "-int"]);
  const windows = [];
  for (const line of out.split("\n")) {
    const m = line.match(/^\s+(\d+) "(.*)": \(/);
    if (m) windows.push({ id: Number(m[1]), name: m[2] });
  }
  return windows;
}

function properties(id) {
  const out = run("xprop", ["-id", String(id), "_NET_WM_PID", "WM_TRANSIENT_FOR", "_NET_WM_WINDOW_TYPE"]);
  const pid = out.match(/_NET_WM_PID\(CARDINAL\) = (\d+)/);
  const transient = out.match(/WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-f]+)/);
  const type = out.match(/_NET_WM_WINDOW_TYPE\(ATOM\) = (\w+)/);
  return {
    pid: pid ? Number(pid[1]) : null,
    transientFor: transient ? Number(transient[1]) : null,
    type: type ? type[1] : null,
  };
}

const viewable = (id) => /Map State: IsViewable/.test(run("xwininfo", ["-id", String(id)]));

// The shown windows of one process, top first: { id, name, pid, transientFor, type }.
export function windowsOf(pid) {
  return topLevels()
    .map((w) => ({ ...w, ...properties(w.id) }))
    .filter((w) => w.pid === Number(pid) && viewable(w.id));
}

// Sizes of the icons the window offers the desktop, e.g. ["16x16", …].
export function iconSizes(id) {
  const out = run("xprop", ["-id", String(id), "_NET_WM_ICON"]);
  return [...out.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => `${m[1]}x${m[2]}`);
}

const INPUT = join(import.meta.dirname, "x11-input.py");

// The close button of the title bar.
export function closeWindow(id) {
  execFileSync("python3", [INPUT, "close", String(id)]);
}

// One key pressed in the window (it gets the keyboard first).
export function pressKey(id, keysym) {
  execFileSync("python3", [INPUT, "key", String(id), keysym]);
}

// "minimise", "restore" (back on the screen with the keyboard) or "unfocus"
// (the keyboard given to no window, as when the author works in another).
export function windowInput(id, command) {
  execFileSync("python3", [INPUT, command, String(id)]);
}

export function screenshotWindow(id, name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  const file = join(ARTIFACTS, name + ".png");
  execFileSync("import", ["-window", String(id), file]);
  return file;
}
