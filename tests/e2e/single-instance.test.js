// One app per workspace: a second start on the same desktop brings the open
// window forward; a copy that gets past that (another login, another build)
// finds the workspace locked, opens nothing and says why.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readFileSync, readdirSync, readlinkSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, test } from "node:test";
import { App, BINARY, cleanup, dbPath, launch, makeProfile, until } from "./harness.js";
import { pressKey, screenshotWindow, topLevels, windowsOf } from "./x11.js";

const profiles = [];
const children = [];
after(() => {
  children.forEach((c) => c.exitCode === null && c.signalCode === null && c.kill("SIGKILL"));
  profiles.forEach(cleanup);
});

// A copy started from the desktop (no automation), with its output kept.
function startPlain(profile, env = {}) {
  const child = spawn(BINARY, [], { env: { ...new App(profile).env(), ...env }, stdio: ["ignore", "pipe", "pipe"] });
  children.push(child);
  child.err = "";
  child.stderr.on("data", (d) => (child.err += d));
  child.stdout.resume();
  child.ended = new Promise((r) => child.once("exit", (code) => r(code)));
  return child;
}

const BUSY = /^Cet atelier est déjà ouvert dans un autre Tessaryn \(processus \d+\)\./m;

const holdsWorkspace = (pid) => {
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return readlinkSync(`/proc/${pid}/fd/${fd}`).endsWith("/workspace.db");
      } catch {
        return false;
      }
    });
  } catch {
    return false;
  }
};

const mainWindow = (pid) => windowsOf(pid).find((w) => w.transientFor === null && w.name.endsWith("Tessaryn"));

test("a second copy on a workspace already open opens nothing and says why", async () => {
  const app = await launch();
  profiles.push(app.profile);
  const second = startPlain(app.profile);
  await until(() => BUSY.test(second.err), "the second copy did not say why", 20000);
  assert.match(second.err, /Atelier : .*\/tessaryn$/m);
  const dialog = await until(() => windowsOf(second.pid).find((w) => w.name === "Tessaryn"), "no dialog", 10000);
  screenshotWindow(dialog.id, "workspace-already-open");
  assert.equal(holdsWorkspace(second.pid), false, "the second copy opened the workspace");
  assert.equal(windowsOf(second.pid).length, 1, "nothing but the message");
  // The first copy works on undisturbed.
  assert.equal(await app.exec("tessaryn.ws.beats[0].t = 'seul maître'; return tessaryn.save();"), true);
  pressKey(dialog.id, "Return");
  assert.equal(await second.ended, 1);
  await app.quit();
});

test("removing the lock file while an app runs does not let a second copy in", async () => {
  const app = await launch();
  profiles.push(app.profile);
  rmSync(join(dirname(dbPath(app.profile)), "workspace.lock"));
  const second = startPlain(app.profile);
  await until(() => /^Cet atelier est déjà ouvert dans un autre Tessaryn/m.test(second.err), "the second copy got in", 20000);
  const dialog = await until(() => windowsOf(second.pid).find((w) => w.name === "Tessaryn"), "no dialog", 10000);
  assert.equal(holdsWorkspace(second.pid), false, "the second copy opened the workspace");
  assert.equal(await app.exec("tessaryn.ws.beats[0].t = 'toujours seul'; return tessaryn.save();"), true);
  pressKey(dialog.id, "Return");
  assert.equal(await second.ended, 1);
  await app.quit();
});

test("two copies started at once: exactly one opens the workspace, the other says why", async () => {
  const profile = makeProfile();
  profiles.push(profile);
  const copies = [startPlain(profile), startPlain(profile)];
  const [winner, loser] = await until(
    () => {
      const open = copies.filter((c) => mainWindow(c.pid) && holdsWorkspace(c.pid));
      const told = copies.filter((c) => BUSY.test(c.err));
      return open.length === 1 && told.length === 1 && open[0] !== told[0] ? [open[0], told[0]] : null;
    },
    "not exactly one copy with the workspace",
    30000,
  );
  assert.equal(holdsWorkspace(loser.pid), false);
  winner.kill("SIGTERM");
  loser.kill("SIGTERM");
  assert.equal(await winner.ended, 0);
  await loser.ended;
});

test("on a desktop session a second start raises the first window and exits", async (t) => {
  const profile = makeProfile();
  profiles.push(profile);
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "ignore"] });
  children.push(bus);
  const address = await new Promise((r) => bus.stdout.once("data", (d) => r(String(d).trim())));
  const env = { DBUS_SESSION_BUS_ADDRESS: address };
  const first = startPlain(profile, env);
  const firstWindow = await until(() => mainWindow(first.pid), "the first copy has no window", 20000);
  // Another program's window goes over it.
  const other = spawn("xmessage", ["-geometry", "400x120+0+0", "par-dessus"], { stdio: "ignore" });
  children.push(other);
  const depth = (id) => topLevels().findIndex((w) => w.id === id); // 0: on top
  const otherWindow = await until(() => topLevels().find((w) => w.name === "xmessage"), "no other window", 10000);
  await until(() => depth(otherWindow.id) < depth(firstWindow.id), "the other window is not on top");

  const second = startPlain(profile, env);
  assert.equal(await second.ended, 0);
  assert.doesNotMatch(second.err, BUSY, "the second start handed over instead of meeting the lock");
  await until(() => depth(firstWindow.id) < depth(otherWindow.id), "the first window was not raised", 10000);
  assert.equal(windowsOf(first.pid).length, 1);
  t.after(() => other.kill());
  first.kill("SIGTERM");
  assert.equal(await first.ended, 0);
  assert.ok(existsSync(dbPath(profile)));
  assert.ok(readFileSync(dbPath(profile)).length > 0);
});
