// Nothing the author changed is lost: across restarts, refused writes,
// closing at once, and a damaged workspace database.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import {
  copyFileSync,
  existsSync,
  lstatSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  statfsSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { dirname, join, resolve } from "node:path";
import { after, test } from "node:test";
import { until as untilPage } from "selenium-webdriver";
import { KV_TOOL, childOf, cleanup, dbPath, launch, makeProfile, readStore, seedStore, until } from "./harness.js";

const profiles = [];
const mounts = [];
after(() => {
  mounts.forEach((m) => spawnSync("umount", ["-l", m]));
  profiles.forEach(cleanup);
});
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
  const expected = await app.exec(`
    const b = tessaryn.ws.beats;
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
    return JSON.stringify(b);`);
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
  await app.exec(`let n = 0; window.__typing = setInterval(() => { tessaryn.ws.beats[0].t = 'frappe ' + (++n); tessaryn.save(); }, 5);`);
  await new Promise((r) => setTimeout(r, 1500));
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

// --- Opening the workspace, as the author finds it ----------------------------

// The first alert the page shows, accepted.
async function firstAlert(app) {
  await app.driver.wait(untilPage.alertIsPresent(), 15000);
  const alert = await app.driver.switchTo().alert();
  const text = await alert.getText();
  await alert.accept();
  return text;
}

// A small disk of its own for the workspace folder (root only: tests that
// need one are skipped elsewhere).
function smallDisk(profile, megabytes) {
  const folder = dirname(dbPath(profile));
  mkdirSync(folder, { recursive: true });
  const r = spawnSync("mount", ["-t", "tmpfs", "-o", `size=${megabytes}m`, "tmpfs", folder]);
  if (r.status !== 0) return null;
  mounts.push(folder);
  return folder;
}
const canMount = process.getuid?.() === 0;

const novel = (n, words) =>
  Array.from({ length: n }, (_, i) => ({ id: "c_" + i, t: "Chapitre " + i, full: "<div>" + "mot été ".repeat(words) + "</div>" }));

test("a workspace written by the first release opens upgraded, and every change lands in it", async () => {
  const profile = makeProfile();
  profiles.push(profile);
  mkdirSync(dirname(dbPath(profile)), { recursive: true });
  copyFileSync(resolve(import.meta.dirname, "../native/store/fixtures/workspace-v1.db"), dbPath(profile));
  const app = await start({ profile });
  assert.equal(await app.exec("return document.getElementById('projTitle').textContent"), "Roman ancien");
  assert.equal(await app.exec("return tessaryn.ws.beats.length"), 40);
  assert.equal(await app.exec("return tessarynStore.getItem('clé nulle')"), "avant\u0000après");
  await retitle(app, "Chapitre premier");
  await app.quit();
  const stored = readStore(profile);
  assert.equal(JSON.parse(stored["qelm:ovr:roman.js"])[0].t, "Chapitre premier");
  assert.equal(JSON.parse(stored["qelm:ovr:roman.js"])[39].t, "Chapitre 40");
  assert.equal(stored["clé nulle"], "avant\u0000après");
});

test("text with U+0000 and lone surrogates is stored as the page keeps it", async () => {
  const app = await start();
  // In a project, JSON carries a lone surrogate as an escape: kept exactly.
  const kept = await app.exec(`
    tessaryn.ws.beats[0].t = 'a\\u0000b\\ud800c';
    return tessaryn.save().then((ok) => [ok, tessarynStore.getItem('qelm:ovr:nouveau-projet.js')]);`);
  assert.equal(kept[0], true);
  // A raw value cannot hold one: it becomes U+FFFD here and in the page's copy alike.
  const raw = await app.exec(`const s = tessarynStore;
    return Promise.all([s.setItem('qelm:cur\\u0000x', 'ailleurs\\udc00'), s.setItem('qelm:pseudo', '\\ud83d')])
      .then((oks) => [oks, s.getItem('qelm:cur\\u0000x'), s.getItem('qelm:pseudo'), s.getItem('qelm:cur')]);`);
  assert.deepEqual(raw, [[true, true], "ailleurs\ufffd", "\ufffd", "nouveau-projet.js"]);
  await app.quit();
  const stored = readStore(app.profile);
  assert.equal(stored["qelm:ovr:nouveau-projet.js"], kept[1], "the page's copy is the stored one");
  assert.equal(JSON.parse(stored["qelm:ovr:nouveau-projet.js"])[0].t, "a\u0000b\ud800c");
  assert.equal(stored["qelm:cur\u0000x"], "ailleurs\ufffd");
  assert.equal(stored["qelm:pseudo"], "\ufffd");
  assert.equal(stored["qelm:cur"], "nouveau-projet.js", "a key cut at U+0000 would have overwritten it");
});

test("edits of a long value travel as splices and the store ends exactly as the page", async () => {
  const base = JSON.stringify(novel(30, 3000));
  const app = await start({ store: { "qelm:ovr:nouveau-projet.js": base } });
  const expected = await app.exec(`
    const key = 'qelm:ovr:nouveau-projet.js', s = tessarynStore;
    let v = s.getItem(key);
    const edits = [
      (v) => v.slice(0, 10) + '😀' + v.slice(10),
      (v) => v.slice(0, 11) + v.slice(12),              // half of the pair just written: mended
      (v) => v + ' fin',
      (v) => v.slice(0, 50000) + v.slice(150000),
      (v) => 'début ' + v,
      (v) => v.slice(0, 70000) + '\\ud800' + v.slice(70000),
      (v) => v.slice(0, 200) + 'x'.repeat(300000) + v.slice(200),
    ];
    for (const edit of edits) { v = edit(v); s.setItem(key, v); }
    return s.flush().then(() => s.getItem(key));`);
  assert.equal(expected.includes("\ud800"), false);
  await app.quit();
  assert.equal(readStore(app.profile)["qelm:ovr:nouveau-projet.js"], expected);
});

test("other projects arrive after start, whole, without being asked", async () => {
  const other = JSON.stringify(novel(20, 2000));
  const idx = [
    { name: "Un", file: "un.js" },
    { name: "Autre", file: "autre.js" },
  ];
  const app = await start({
    store: { "qelm:idx": JSON.stringify(idx), "qelm:cur": "un.js", "qelm:ovr:un.js": JSON.stringify(novel(2, 10)), "qelm:ovr:autre.js": other },
  });
  assert.ok(await app.exec("return tessarynStore.keys().includes('qelm:ovr:autre.js')"));
  assert.equal(await app.exec("return tessarynStore.whenLoaded('qelm:ovr:autre.js').then(() => tessarynStore.getItem('qelm:ovr:autre.js'))"), other);
  assert.equal(await app.exec("return tessarynStore.whenLoaded('qelm:ovr:absent.js')"), true);
  await app.quit();
});

test("a workspace another program holds at start is left alone, and the author is told who holds it", async () => {
  const profile = makeProfile();
  profiles.push(profile);
  seedStore(profile, { "qelm:ovr:nouveau-projet.js": JSON.stringify([{ id: "c_1", t: "Intact" }]) });
  const before = readFileSync(dbPath(profile));
  const locker = spawn(KV_TOOL, [dbPath(profile), "lock", "60"], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((r) => locker.stdout.once("data", r));
  try {
    const app = await start({ profile });
    const text = await firstAlert(app);
    assert.match(text, new RegExp(`^L'atelier est occupé : .* est tenue par tessaryn-kv \\(processus ${locker.pid}\\)\\. Tessaryn n'a rien ouvert`));
    assert.equal(await app.exec("return tessaryn.save()"), false);
    await app.quit();
  } finally {
    locker.kill();
    await new Promise((r) => locker.once("exit", r));
  }
  assert.deepEqual(readFileSync(dbPath(profile)), before, "nothing written");
  assert.deepEqual(readdirSync(dirname(dbPath(profile))).filter((f) => f.includes("illisible")), []);
  assert.equal(JSON.parse(readStore(profile)["qelm:ovr:nouveau-projet.js"])[0].t, "Intact");
});

test("a workspace in a read-only folder is shown, and the author is told why nothing can be saved", async () => {
  const profile = makeProfile();
  profiles.push(profile);
  const disk = canMount ? smallDisk(profile, 16) : null;
  seedStore(profile, { "qelm:ovr:nouveau-projet.js": JSON.stringify([{ id: "c_1", t: "Lu seulement" }]) });
  if (disk) spawnSync("mount", ["-o", "remount,ro", disk]);
  else spawnSync("chmod", ["a-w", dirname(dbPath(profile))]);
  const app = await start({ profile });
  const text = await firstAlert(app);
  assert.match(text, /^L'atelier est ouvert en lecture seule : le (disque qui contient le dossier|dossier) « .* » (est monté en lecture seule|n'est pas accessible en écriture).*Ton travail est affiché, mais aucun changement ne pourra y être enregistré/);
  assert.equal(await app.exec("return tessaryn.ws.beats[0].t"), "Lu seulement");
  // Already told why: a refused save is not announced again, and never shown as saved.
  assert.equal(await app.exec("return tessaryn.save()"), false);
  assert.notEqual(await app.exec("return document.getElementById('save').textContent"), "enregistré ✓");
  await app.quit();
  if (!disk) spawnSync("chmod", ["u+w", dirname(dbPath(profile))]);
});

test("a link where the database should be is set aside like a damaged file, and its target is never touched", async () => {
  const profile = makeProfile();
  profiles.push(profile);
  mkdirSync(dirname(dbPath(profile)), { recursive: true });
  symlinkSync("/dev/null", dbPath(profile));
  const app = await start({ profile });
  assert.match(await firstAlert(app), /^La base de l'atelier n'était pas un fichier ordinaire : elle a été mise de côté sous « .*workspace\.db\.illisible-\d+ »/);
  await retitle(app, "sur un vrai fichier");
  await app.quit();
  assert.ok(lstatSync(dbPath(profile)).isFile());
  assert.deepEqual(storedTitles(app), ["sur un vrai fichier"]);
  assert.ok(!existsSync("/dev/null-journal") && !existsSync("/dev/null-wal"));
});

test("after a full disk is given space again, every change typed meanwhile and after lands", { skip: !canMount && "needs a disk of its own (root)" }, async () => {
  const profile = makeProfile();
  profiles.push(profile);
  const disk = smallDisk(profile, 24);
  assert.ok(disk, "tmpfs mounted");
  const app = await start({ profile, store: { "qelm:ovr:nouveau-projet.js": JSON.stringify(novel(20, 3000)) } });
  const filler = join(disk, "remplissage");
  const free = () => Number(statfsSync(disk).bavail) * Number(statfsSync(disk).bsize);
  writeFileSync(filler, Buffer.alloc(Math.max(0, free() - 8192)));
  await app.exec(`const b = tessaryn.ws.beats;
    for (let i = 0; i < 5; i++) { b[i].full += '<div>' + 'ajout '.repeat(40000) + '</div>'; tessaryn.save(); }`);
  assert.match(await firstAlert(app), /^⚠ Enregistrement impossible : le disque est plein/);
  rmSync(filler);
  // Typing goes on: the refused changes and the new ones all land.
  for (let i = 0; i < 20; i++) await app.exec("tessaryn.ws.beats[7].t = 'après ' + arguments[0]; return tessaryn.save();", i);
  assert.equal(await app.exec("return tessaryn.save()"), true);
  const page = await app.exec("return JSON.stringify(tessaryn.ws.beats)");
  await app.quit();
  assert.equal(readStore(profile)["qelm:ovr:nouveau-projet.js"], page);
  const wal = dbPath(profile) + "-wal";
  assert.ok(!existsSync(wal) || statSync(wal).size < 8 << 20, "the log gave its space back");
});
