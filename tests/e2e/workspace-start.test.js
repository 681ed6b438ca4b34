// Start-up of the workspace on the stores an author may have.
import assert from "node:assert/strict";
import { existsSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, test } from "node:test";
import { cleanup, dbPath, launch, readStore } from "./harness.js";

const profiles = [];
async function start(store) {
  const app = await launch({ store });
  profiles.push(app.profile);
  return app;
}
after(() => profiles.forEach(cleanup));

const state = (app) =>
  app.exec(`return {
    titles: [...document.querySelectorAll('#list .card .card-title')].map((c) => c.textContent.trim()),
    projTitle: document.getElementById('projTitle').textContent,
    title: document.title,
    options: [...document.getElementById('projSel').options].map((o) => [o.value, o.textContent, o.selected]),
    flash: document.getElementById('save').textContent,
  }`);

test("first start on an empty store shows the starter cartouche and writes only the current project", async () => {
  const app = await start();
  const s = await state(app);
  assert.deepEqual(s.titles, ["Chapitre 1"]);
  assert.equal(s.projTitle, "Nouveau projet");
  assert.equal(s.title, "Nouveau projet — Tessaryn");
  assert.deepEqual(s.options, [["nouveau-projet.js", "Nouveau projet", true]]);
  assert.equal(s.flash, "⚠ projets/ introuvable — version embarquée");
  await app.quit();
  assert.deepEqual(readStore(app.profile), {
    "qelm:cur": "nouveau-projet.js",
    "qelm:migrated2": "1",
    "qelm:palette": "encre",
  });
});

test("after a session the workspace folder holds the app's own files only, and the web view kept nothing", async () => {
  const app = await start();
  assert.equal(await app.exec("tessaryn.ws.beats[0].t = 'Écrit'; return tessaryn.save()"), true);
  await app.quit();
  const own = new Set(["workspace.db", "workspace.db-wal", "workspace.db-shm", "workspace.lock", "sauvegardes"]);
  assert.deepEqual(readdirSync(dirname(dbPath(app.profile))).filter((name) => !own.has(name)), []);
  assert.equal(existsSync(join(app.profile.root, "cache", "tessaryn")), false, "no web cache");
});

test("a stored empty card list counts as missing", async () => {
  const idx = [
    { name: "Nouveau projet", file: "nouveau-projet.js" },
    { name: "Roman", file: "roman.js", type: "livre" },
  ];
  const app = await start({
    "qelm:idx": JSON.stringify(idx),
    "qelm:cur": "nouveau-projet.js",
    "qelm:ovr:nouveau-projet.js": "[]",
    "qelm:ovr:roman.js": "[]",
  });
  assert.deepEqual((await state(app)).titles, ["Chapitre 1"]);
  await app.exec(`const s = document.getElementById('projSel'); s.value = 'roman.js'; s.dispatchEvent(new Event('change'));`);
  const s = await state(app);
  assert.deepEqual(s.titles, ["Nouvelle cartouche"]);
  assert.equal(s.title, "Roman — Tessaryn");
  await app.quit();
  assert.equal(readStore(app.profile)["qelm:ovr:roman.js"], "[]", "nothing is written before a change");
  assert.equal(readStore(app.profile)["qelm:cur"], "roman.js");
});

test("a current project missing from the index falls back to the first entry", async () => {
  const idx = [
    { name: "Essai <b>gras</b>", file: "essai.js", type: "essai" },
    { name: "Roman", file: "roman.js" },
  ];
  const app = await start({
    "qelm:idx": JSON.stringify(idx),
    "qelm:cur": "disparu.js",
    "qelm:ovr:essai.js": JSON.stringify([{ t: "Un", s: "[ÉCRIT]" }, { title: "Deux", texte: "x" }]),
  });
  const s = await state(app);
  assert.deepEqual(s.titles, ["Un", "Deux"]);
  assert.equal(s.projTitle, "Essai <b>gras</b>", "names are shown as text");
  assert.equal(s.flash, "version locale (fichier absent de projets/)");
  assert.equal(await app.exec("return !!document.querySelector('#projTitle b')"), false);
  await app.quit();
});

test("values that do not parse count as missing and the app still starts", async () => {
  const app = await start({
    "qelm:idx": "{not json",
    "qelm:cur": "nouveau-projet.js",
    "qelm:ovr:nouveau-projet.js": "[[[",
  });
  assert.deepEqual((await state(app)).titles, ["Chapitre 1"]);
  await app.quit();
});

test("older keys are migrated once, without touching the index", async () => {
  const old = [{ title: "Ancien", texte: "texte" }];
  const p1 = [{ t: "Acte I" }];
  const app = await start({
    qelm: JSON.stringify(old),
    "qelm:meta": JSON.stringify({ list: [{ id: "a1", name: "Pièce d'été" }, { id: "a2", name: "Vide" }] }),
    "qelm:p:a1": JSON.stringify(p1),
    "qelm:p:a2": "[]",
  });
  assert.deepEqual((await state(app)).titles, ["Ancien"]);
  await app.quit();
  const stored = readStore(app.profile);
  assert.equal(stored["qelm:migrated2"], "1");
  assert.equal(stored["qelm:ovr:nouveau-projet.js"], JSON.stringify(old));
  assert.equal(stored["qelm:ovr:piece-d-ete.js"], JSON.stringify(p1));
  assert.equal(stored["qelm:ovr:vide.js"], undefined);
  assert.equal(stored["qelm:idx"], undefined);
});

test("migration keeps newer cards and does not run twice", async () => {
  const newer = [{ id: "c_1", t: "Récent" }];
  const app = await start({ qelm: JSON.stringify([{ t: "Vieux" }]), "qelm:ovr:nouveau-projet.js": JSON.stringify(newer) });
  assert.deepEqual((await state(app)).titles, ["Récent"]);
  await app.quit();
  assert.equal(readStore(app.profile)["qelm:ovr:nouveau-projet.js"], JSON.stringify(newer));

  const again = await start({ "qelm:migrated2": "1", qelm: JSON.stringify([{ t: "Vieux" }]) });
  assert.deepEqual((await state(again)).titles, ["Chapitre 1"]);
  await again.quit();
});

test("a migration that meets a broken entry stops without its marker", async () => {
  const app = await start({ "qelm:meta": JSON.stringify({ list: [null] }) });
  await app.quit();
  assert.equal(readStore(app.profile)["qelm:migrated2"], undefined);
});
