// The window as a desktop app's: its own message boxes, a close that never
// drops a change the store refused without a word, its icon, and the size
// and place it had last time.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, test } from "node:test";
import { until as untilPage } from "selenium-webdriver";
import { App, BINARY, KV_TOOL, childOf, cleanup, dbPath, downloads, launch, makeProfile, readStore, until } from "./harness.js";
import { closeWindow, iconSizes, pressKey, screenshotWindow, windowsOf } from "./x11.js";

const profiles = [];
const lockers = [];
after(() => {
  lockers.forEach((l) => l.kill());
  profiles.forEach(cleanup);
});
async function start(options) {
  const app = await launch(options);
  profiles.push(app.profile);
  return app;
}

const running = (pid) => existsSync(`/proc/${pid}/stat`) && !/\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
const storedTitles = (profile) => JSON.parse(readStore(profile)["qelm:ovr:un.js"] || "[]").map((c) => c.t);
const twoProjects = {
  "qelm:idx": JSON.stringify([{ name: "Un", file: "un.js" }, { name: "Deux", file: "deux.js" }]),
  "qelm:cur": "un.js",
  "qelm:ovr:un.js": JSON.stringify([{ id: "c1", t: "Chapitre 1" }]),
};

// Another program holds the workspace's write lock until `stop()`.
async function holdDatabase(profile) {
  const locker = spawn(KV_TOOL, [dbPath(profile), "lock", "120"], { stdio: ["ignore", "pipe", "inherit"] });
  lockers.push(locker);
  await new Promise((r) => locker.stdout.once("data", r));
  return { stop: () => new Promise((r) => (locker.exitCode !== null ? r() : (locker.once("exit", r), locker.kill()))) };
}

// Changes the first title while the store refuses it; the page says so once.
async function refusedEdit(app, title) {
  await app.exec("tessaryn.ws.beats[0].t = arguments[0]; tessaryn.save(); return true;", title);
  await app.driver.wait(untilPage.alertIsPresent(), 10000);
  await app.driver.switchTo().alert().accept();
}

// The app's dialog over its main window, once it shows.
async function dialogOver(pid, main, label) {
  const found = await until(() => windowsOf(pid).find((w) => w.transientFor === main.id), label, 15000);
  assert.equal(found.name, "Tessaryn");
  assert.equal(found.type, "_NET_WM_WINDOW_TYPE_DIALOG");
  return found;
}

test("closing with a refused change asks first; the unsaved project can be saved as .json in the downloads", async (t) => {
  const app = await start({ store: twoProjects });
  t.after(() => app.quit());
  assert.equal(await app.exec("tessaryn.ws.beats[0].t = 'avant'; return tessaryn.save();"), true);
  let lock = await holdDatabase(app.profile);
  await refusedEdit(app, "pendant");
  const pid = childOf(app.child.pid);
  const [main] = windowsOf(pid);

  // The author closes the window, then thinks better of it.
  closeWindow(main.id);
  let question = await dialogOver(pid, main, "no question before closing");
  screenshotWindow(question.id, "close-with-unsaved-change");
  pressKey(question.id, "Escape");
  await until(() => !windowsOf(pid).some((w) => w.transientFor === main.id), "the question stayed", 10000);
  assert.ok(running(pid), "the window stays open");
  assert.equal(await app.exec("return tessaryn.ws.beats[0].t"), "pendant");

  // Closing again and choosing the default answer: saved as .json, then told where.
  closeWindow(main.id);
  question = await dialogOver(pid, main, "no question the second time");
  pressKey(question.id, "Return");
  const report = await until(
    () => windowsOf(pid).find((w) => w.transientFor === main.id && w.id !== question.id),
    "no word on where the file went",
    15000,
  );
  screenshotWindow(report.id, "close-rescue-report");
  pressKey(report.id, "Return");
  await until(() => !running(pid), "the app did not close", 15000);
  await app.quit();
  const saved = downloads(app.profile);
  assert.deepEqual(saved, ["Un (non enregistré).json"]);
  const cards = JSON.parse(readFileSync(join(app.profile.downloads, saved[0]), "utf8"));
  assert.equal(cards[0].t, "pendant", "the file holds the change the store refused");
  await lock.stop();
  assert.deepEqual(storedTitles(app.profile), ["avant"]);

  // A session that ends (a signal) cannot ask: the change goes to the downloads on its own.
  await app.start();
  lock = await holdDatabase(app.profile);
  await refusedEdit(app, "à la fermeture de session");
  const again = childOf(app.child.pid);
  process.kill(Number(again), "SIGTERM");
  await until(() => !running(again), "the app did not end on the signal", 20000);
  await app.quit();
  await lock.stop();
  const second = downloads(app.profile).find((name) => name !== saved[0]);
  assert.ok(second, "no second file: " + downloads(app.profile));
  assert.equal(JSON.parse(readFileSync(join(app.profile.downloads, second), "utf8"))[0].t, "à la fermeture de session");

  // Only the interface's own state refused (the project that is open): the window just closes.
  await app.start();
  lock = await holdDatabase(app.profile);
  await app.exec(`const s = document.getElementById('projSel'); s.value = 'deux.js'; s.dispatchEvent(new Event('change'));`);
  await app.driver.wait(untilPage.alertIsPresent(), 10000);
  await app.driver.switchTo().alert().accept();
  const third = childOf(app.child.pid);
  closeWindow(windowsOf(third)[0].id);
  await until(() => !running(third), "a question held the window for a change that is no work of the author", 15000);
  await app.quit();
  await lock.stop();
  assert.equal(downloads(app.profile).length, 2);
});

test("outside automation the page's alerts are the app's own dialogs, modal to the window", async () => {
  const profile = makeProfile();
  profiles.push(profile);
  mkdirSync(dirname(dbPath(profile)), { recursive: true });
  writeFileSync(dbPath(profile), "pas une base".repeat(100)); // set aside at start, and the author is told
  const child = spawn(BINARY, [], { env: new App(profile).env(), stdio: "ignore" });
  const exited = new Promise((r) => child.once("exit", (code) => r(code)));
  const main = await until(() => windowsOf(child.pid).find((w) => w.transientFor === null), "no main window", 40000);
  const alert = await dialogOver(child.pid, main, "no dialog for the start-up notice");
  screenshotWindow(alert.id, "alert-as-app-dialog");
  pressKey(alert.id, "Return");
  await until(() => !windowsOf(child.pid).some((w) => w.id === alert.id), "the dialog did not close", 10000);
  closeWindow(main.id);
  assert.equal(await exited, 0);
});

test("the window has the app's icon from the build tree and comes back at its last size and place", async (t) => {
  const app = await start();
  t.after(() => app.quit());
  const pid = childOf(app.child.pid);
  const [main] = windowsOf(pid);
  const sizes = iconSizes(main.id);
  for (const size of ["16x16", "32x32", "48x48", "128x128"]) assert.ok(sizes.includes(size), `icon ${size}: ${sizes}`);

  await app.driver.manage().window().setRect({ x: 70, y: 45, width: 1100, height: 760 });
  const before = await app.driver.manage().window().getRect();
  const file = join(app.profile.config, "tessaryn", "window.ini");
  // Kept as soon as it settles (the driver kills the app when its session ends).
  const [width, height] = await app.exec("return [innerWidth, innerHeight]");
  await until(() => existsSync(file) && readFileSync(file, "utf8").includes(`width=${width}\nheight=${height}\n`),
    "the size was not kept");
  await app.quit();
  assert.ok(!existsSync(join(dirname(dbPath(app.profile)), "window.ini")), "not in the workspace");
  await app.start();
  assert.deepEqual(await app.driver.manage().window().getRect(), before);
  await app.quit();

  // A place no screen shows any more (a monitor unplugged): centred again, at the remembered size.
  writeFileSync(file, "[window]\nwidth=1000\nheight=700\nx=9000\ny=-4000\nmaximized=false\n");
  await app.start();
  const [innerWidth, innerHeight] = await app.exec("return [innerWidth, innerHeight]");
  assert.deepEqual([innerWidth, innerHeight], [1000, 700]);
  const rect = await app.driver.manage().window().getRect();
  assert.ok(rect.x >= 0 && rect.x + rect.width <= 1920 && rect.y >= 0 && rect.y + rect.height <= 1200, JSON.stringify(rect));
  await app.quit();

  // A damaged file: the window opens at its usual size.
  writeFileSync(file, "\u0000 pas un fichier de réglages");
  await app.start();
  assert.deepEqual(await app.exec("return [innerWidth, innerHeight]"), [1280, 820]);
  await app.quit();
});
