// Nothing the author changed is lost: across restarts, refused writes,
// closing at once, and a damaged workspace database.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { after, test } from "node:test";
import { until as untilPage } from "selenium-webdriver";
import { KV_TOOL, childOf, cleanup, dbPath, launch, readStore, until } from "./harness.js";

const profiles = [];
after(() => profiles.forEach(cleanup));
async function start(options) {
  const app = await launch(options);
  profiles.push(app.profile);
  return app;
}

// Changes the first card's title the way every edit does: record, then save().
const retitle = (app, title) =>
  app.exec("tessaryn.ws.beats[0].t = arguments[0]; return tessaryn.save();", title);
const storedTitles = (app) =>
  JSON.parse(readStore(app.profile)["qelm:ovr:nouveau-projet.js"] || "[]").map((c) => c.t);

test("a change survives closing and restarting the app", async () => {
  const app = await start();
  assert.equal(await retitle(app, "Le matin « premier »"), true, "save resolves once committed");
  assert.equal(await app.exec("return document.getElementById('save').textContent"), "enregistré ✓");
  await app.restart();
  assert.equal(await app.exec("return tessaryn.ws.beats[0].t"), "Le matin « premier »");
  await app.quit();
});

test("closing right after typing still keeps every change", async () => {
  const app = await start();
  // No waiting for the acknowledgement: the window closes with writes in flight.
  await app.exec(`for (let i = 0; i < 30; i++) { tessaryn.ws.beats[0].t = 'frappe ' + i; tessaryn.save(); }`);
  await app.quit();
  assert.deepEqual(storedTitles(app), ["frappe 29"]);
});

test("a refused write alerts once, keeps the change and writes it with the next save", async () => {
  const app = await start();
  await retitle(app, "avant");
  // Another program holds the database for a while.
  const locker = spawn(KV_TOOL, [dbPath(app.profile), "lock", "4"], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((r) => locker.stdout.once("data", r));
  const first = app.exec("tessaryn.ws.beats[0].t = 'pendant'; tessaryn.save(); return true;");
  await first;
  await app.driver.wait(untilPage.alertIsPresent(), 10000);
  const alert = await app.driver.switchTo().alert();
  const text = await alert.getText();
  assert.match(text, /^⚠ Enregistrement impossible : la base de l'atelier est verrouillée par un autre programme/);
  await alert.accept();
  assert.notEqual(await app.exec("return document.getElementById('save').textContent"), "enregistré ✓");
  assert.equal(await app.exec("return tessaryn.ws.beats[0].t"), "pendant", "the change stays in memory");
  await new Promise((r) => locker.once("exit", r));
  // The next save after the lock is gone writes the whole project again.
  assert.equal(await app.exec("return tessaryn.save()"), true);
  assert.deepEqual(storedTitles(app), ["pendant"]);
  await app.quit();
});

test("any key refused once is sent again with the next write", async () => {
  const idx = [
    { name: "Un", file: "un.js" },
    { name: "Deux", file: "deux.js" },
  ];
  const app = await start({ store: { "qelm:idx": JSON.stringify(idx), "qelm:cur": "un.js" } });
  const locker = spawn(KV_TOOL, [dbPath(app.profile), "lock", "3"], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((r) => locker.stdout.once("data", r));
  // Switching project writes only the current project's name, and it is refused.
  await app.exec(`const s = document.getElementById('projSel'); s.value = 'deux.js'; s.dispatchEvent(new Event('change'));`);
  await app.driver.wait(untilPage.alertIsPresent(), 10000);
  await app.driver.switchTo().alert().accept();
  await new Promise((r) => locker.once("exit", r));
  assert.equal(readStore(app.profile)["qelm:cur"], "un.js");
  await app.exec("tessaryn.ws.beats[0].t = 'écrit dans Deux'; return tessaryn.save();");
  await until(() => readStore(app.profile)["qelm:cur"] === "deux.js", "the refused key was not written again");
  await app.quit();
  assert.equal(JSON.parse(readStore(app.profile)["qelm:ovr:deux.js"])[0].t, "écrit dans Deux");
});

test("a damaged workspace database is set aside, the author is told, and work goes on", async () => {
  const { makeProfile } = await import("./harness.js");
  const profile = makeProfile();
  profiles.push(profile);
  mkdirSync(dirname(dbPath(profile)), { recursive: true });
  writeFileSync(dbPath(profile), "ceci n'est pas une base SQLite".repeat(200));
  const app = await start({ profile });
  await app.driver.wait(untilPage.alertIsPresent(), 10000);
  const alert = await app.driver.switchTo().alert();
  assert.match(await alert.getText(), /La base de l'atelier était illisible : elle a été mise de côté sous « .*workspace\.db\.illisible-\d+ »/);
  await alert.accept();
  assert.equal(await app.exec("return tessaryn.ws.beats[0].t"), "Chapitre 1");
  await retitle(app, "nouveau départ");
  await app.quit();
  assert.deepEqual(storedTitles(app), ["nouveau départ"]);
  const kept = readdirSync(dirname(dbPath(profile))).filter((f) => f.includes(".illisible-"));
  assert.equal(kept.length, 1, "the damaged file is kept");
});

test("a workspace folder that cannot be opened still starts the app and says why", async () => {
  const { makeProfile } = await import("./harness.js");
  const profile = makeProfile();
  profiles.push(profile);
  // A file where the workspace folder should be.
  writeFileSync(dirname(dbPath(profile)), "x");
  const app = await start({ profile });
  await app.driver.wait(untilPage.alertIsPresent(), 10000);
  const alert = await app.driver.switchTo().alert();
  assert.match(await alert.getText(), /^L'atelier ne peut pas être ouvert/);
  await alert.accept();
  assert.equal(await app.exec("return tessaryn.ws.beats[0].t"), "Chapitre 1");
  assert.equal(await app.exec("return tessaryn.save()"), false, "a save that cannot land is not reported as saved");
  assert.notEqual(await app.exec("return document.getElementById('save').textContent"), "enregistré ✓");
  assert.ok(!existsSync(dbPath(profile)));
  await app.quit();
});

test("a long project written piece by piece is stored exactly as a whole", async () => {
  // Long enough that only the changed parts travel to the host.
  const cards = Array.from({ length: 40 }, (_, i) => ({
    id: "c_" + i,
    t: "Chapitre " + i,
    full: "<div>" + "Des mots, encore des mots — é😀. ".repeat(200) + "</div>",
    hist: [{ ts: i, full: "ancien " + i }],
  }));
  const app = await start({ store: { "qelm:ovr:nouveau-projet.js": JSON.stringify(cards) } });
  // Versions are read from the disk when something reads them: here, all of them.
  const expected = await app.exec(`
    const b = tessaryn.ws.beats;
    return tessaryn.ensureVersions(b).then(() => {
    const edits = [
      () => { b[0].t = 'Début 😀'; },
      () => { b[39].full += '<div>fin</div>'; },
      () => { b[20].t = ''; },
      () => { b.splice(5, 1); },
      () => { b.push({ id: 'c_new', p: 'I', t: 'Nouvelle', r: '', s: '[À AJOUTER]', x: '', full: '' }); },
      () => { b[10].hist.unshift({ ts: 1, full: 'v' }); },
      () => { b[0].t = 'Début 😀 encore'; },
    ];
    for (const edit of edits) { edit(); tessaryn.save(); }
    return JSON.stringify(b);
    });`);
  await app.quit();
  assert.equal(readStore(app.profile)["qelm:ovr:nouveau-projet.js"], expected);
  await app.start();
  assert.equal(await app.exec("return tessaryn.ws.beats.length"), 40);
  await app.quit();
});

test("a process killed while writing leaves a workspace that opens with a whole project", async () => {
  const cards = Array.from({ length: 30 }, (_, i) => ({ id: "c_" + i, t: "T" + i, full: "<div>" + "mot ".repeat(5000) + "</div>" }));
  const app = await start({ store: { "qelm:ovr:nouveau-projet.js": JSON.stringify(cards) } });
  // Keep saving, then kill the app without letting it close.
  await app.exec(`let n = 0; window.__committed = 0;
    window.__typing = setInterval(() => {
      tessaryn.ws.beats[0].t = 'frappe ' + (++n);
      tessaryn.save().then((ok) => { if (ok) window.__committed++; });
    }, 5);`);
  // Killed once many writes are committed, with more on their way.
  await until(() => app.exec("return window.__committed >= 40"), "the saves were not committed");
  process.kill(Number(childOf(app.child.pid)), "SIGKILL");
  await app.quit();
  const stored = JSON.parse(readStore(app.profile)["qelm:ovr:nouveau-projet.js"]);
  assert.equal(stored.length, 30);
  assert.match(stored[0].t, /^(T0|frappe \d+)$/);
  await app.start();
  assert.equal(await app.exec("return tessaryn.ws.beats[0].t"), stored[0].t);
  await app.quit();
});

test("a session that ends the app with a signal still keeps every change", async () => {
  // Edits at both ends of a long project: each save carries most of it, so writes are still queued.
  const cards = Array.from({ length: 40 }, (_, i) => ({ id: "c_" + i, t: "T" + i, full: "<div>" + "mot ".repeat(60000) + "</div>" }));
  const app = await start({ store: { "qelm:ovr:nouveau-projet.js": JSON.stringify(cards) } });
  await app.exec(`const b = tessaryn.ws.beats;
    for (let i = 0; i < 30; i++) { b[0].t = 'avant la fin ' + i; b[39].t = 'dernier ' + i; tessaryn.save(); }`);
  const pid = Number(childOf(app.child.pid));
  process.kill(pid, "SIGTERM");
  await until(() => !existsSync(`/proc/${pid}/cmdline`) || readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z"), "the app did not end", 15000);
  await app.quit();
  const titles = storedTitles(app);
  assert.equal(titles[0], "avant la fin 29");
  assert.equal(titles[39], "dernier 29");
});
