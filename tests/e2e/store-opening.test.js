// Opening the workspace as the author finds it: written by an older release,
// held by another program, in a read-only folder, a link, a full disk.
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
import { KV_TOOL, cleanup, dbPath, launch, makeProfile, readStore, seedStore } from "./harness.js";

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

const retitle = (app, title) =>
  app.exec("tessaryn.ws.beats[0].t = arguments[0]; return tessaryn.save();", title);
const storedTitles = (app) =>
  JSON.parse(readStore(app.profile)["qelm:ovr:nouveau-projet.js"] || "[]").map((c) => c.t);
const novel = (n, words) =>
  Array.from({ length: n }, (_, i) => ({ id: "c_" + i, t: "Chapitre " + i, full: "<div>" + "mot été ".repeat(words) + "</div>" }));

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

// Another program's database where ours should be: kept aside untouched, the
// author told what was found in their language, a fresh workspace opened.
test("a database of another layout is set aside, named in English, and a fresh workspace opens", async () => {
  const profile = makeProfile();
  profiles.push(profile);
  mkdirSync(dirname(dbPath(profile)), { recursive: true });
  const made = spawnSync("python3", ["-c", `import sqlite3, sys
c = sqlite3.connect(sys.argv[1]); c.execute("CREATE TABLE entry (key TEXT, value TEXT)")
c.execute("INSERT INTO entry VALUES ('qelm:idx', 'pas à nous')"); c.commit()`, dbPath(profile)]);
  assert.equal(made.status, 0, String(made.stderr));
  const before = readFileSync(dbPath(profile));
  const app = await start({ profile, lang: "en_US.UTF-8" });
  const text = await firstAlert(app);
  assert.match(text, /^The workspace database was laid out by another program or a newer version, not as a Tessaryn workspace \(table entry\(key,value\)\): it was set aside as “.*workspace\.db\.illisible-\d+” and a new workspace was opened\.$/, text);
  assert.doesNotMatch(text, /not an error|base de l'atelier/);
  await retitle(app, "New start");
  await app.quit();
  const aside = readdirSync(dirname(dbPath(profile))).filter((f) => /^workspace\.db\.illisible-\d+$/.test(f));
  assert.equal(aside.length, 1);
  assert.deepEqual(readFileSync(join(dirname(dbPath(profile)), aside[0])), before, "kept untouched");
  assert.deepEqual(storedTitles(app), ["New start"]);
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
  // So small a disk leaves no room for the automatic snapshots, and the author is told so once.
  assert.match(await firstAlert(app), /^Il reste trop peu de place sur le disque : aucune sauvegarde automatique/);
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

test("in English, a full disk is told in English, from the snapshots' notice to the refused save", { skip: !canMount && "needs a disk of its own (root)" }, async () => {
  const profile = makeProfile();
  profiles.push(profile);
  const disk = smallDisk(profile, 24);
  assert.ok(disk, "tmpfs mounted");
  const app = await start({ profile, lang: "en_US.UTF-8", store: { "qelm:ovr:nouveau-projet.js": JSON.stringify(novel(20, 3000)) } });
  assert.equal(await firstAlert(app), "The disk is too short of space: no automatic backup could be made.");
  const filler = join(disk, "remplissage");
  const free = () => Number(statfsSync(disk).bavail) * Number(statfsSync(disk).bsize);
  writeFileSync(filler, Buffer.alloc(Math.max(0, free() - 8192)));
  await app.exec(`const b = tessaryn.ws.beats;
    for (let i = 0; i < 5; i++) { b[i].full += '<div>' + 'more '.repeat(40000) + '</div>'; tessaryn.save(); }`);
  assert.equal(
    await firstAlert(app),
    "⚠ Saving failed: the disk is full.\nYour changes stay in memory and will be saved again with the next change.",
  );
  rmSync(filler);
  assert.equal(await app.exec("return tessaryn.save()"), true);
  await app.quit();
});
