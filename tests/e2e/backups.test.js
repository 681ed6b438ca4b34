// Automatic snapshots in the real app, through the page bridge: taken at
// start, on request before a destructive command and at closing; listed with
// the projects' names and word counts; a project read back as it was stored.
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, test } from "node:test";
import { childOf, cleanup, dbPath, launch, readStore, until } from "./harness.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

const card = (i, full) => ({ id: "c_" + i, p: "I", t: "Chapitre " + i, r: "", s: "[ÉCRIT]", x: "", full, hist: [] });
// Every stored form of a text: plain, rich (bare first line, blocks, breaks,
// inline tags, highlights, references), typed blocks.
const ROMAN = [
  card(1, "Il pleuvait sur le port.\nLa lettre — enfin — arriva !"),
  card(2, "Le matin<div>il <b>marchait</b>&nbsp;le long du quai</div><div><br></div><div>l'été&amp;l'hiver</div>"),
  card(3, '<div>Un <span style="background-color: rgba(157, 194, 58, 0.5);">passage validé</span> ici.</div>Fin<br>mot'),
  card(4, ""),
];
const PIECE = [
  card(1, '<div class="el-scene">INT. PORT - NUIT</div><div class="el-dialogue">Tu pars ?</div><div class="el-action">Il se tait.</div>'),
];
const SEED = {
  "qelm:idx": JSON.stringify([
    { name: "Le Roman « d'essai »", file: "roman.js", type: "roman" },
    { name: "La Pièce", file: "piece.js", type: "scenario" },
  ]),
  "qelm:cur": "roman.js",
  "qelm:ovr:roman.js": JSON.stringify(ROMAN),
  "qelm:ovr:piece.js": JSON.stringify(PIECE),
  "qelm:notes2:roman.js": "penser au phare",
};

const call = (app, op, fields = {}) =>
  app.exec(
    "return window.webkit.messageHandlers.tessaryn.postMessage(JSON.stringify({ ...arguments[1], op: arguments[0] })).then(JSON.parse)",
    op,
    fields,
  );
const folder = (app) => join(dirname(dbPath(app.profile)), "sauvegardes");
// Closes the app as a session's end does (the driver's own ending may cut
// the closing short) and waits until it is gone.
async function close(app) {
  const pid = Number(childOf(app.child.pid));
  process.kill(pid, "SIGTERM");
  const gone = () => !existsSync(`/proc/${pid}/cmdline`) || readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z");
  await until(gone, "the app did not end", 15000);
  await app.quit();
}
const snapshotFiles = (app) => (existsSync(folder(app)) ? readdirSync(folder(app)).filter((f) => f.endsWith(".db")) : []);

test("snapshots are taken at start, on request and at closing, and give projects back as stored", async () => {
  let app = await launch({ store: SEED });
  profiles.push(app.profile);

  const first = await until(async () => {
    const r = await call(app, "backup.list");
    return r.ok && r.snapshots.length === 1 && r.snapshots[0];
  }, "no snapshot at start");
  assert.equal(first.reason, "ouverture");
  assert.match(first.id, /^atelier-\d{8}-\d{6}-\d{3}$/);
  assert.ok(Math.abs(first.at - Date.now()) < 60000);
  assert.deepEqual(
    first.projects.map((p) => [p.file, p.name, p.type, p.cards, p.indexed]),
    [
      ["roman.js", "Le Roman « d'essai »", "roman", 4, true],
      ["piece.js", "La Pièce", "scenario", 1, true],
    ],
  );
  // The host counts words as the page does.
  const pageWords = await app.exec(
    "return arguments[0].map((cards) => cards.reduce((n, c) => n + tessaryn.nwords(c.full), 0))",
    [ROMAN, PIECE],
  );
  assert.deepEqual(first.projects.map((p) => p.words), pageWords);

  // A change, then at once the snapshot a destructive command asks for: it holds the change.
  await app.exec("tessaryn.ws.beats[0].t = 'Avant la suppression'; tessaryn.save(); return true;");
  const taken = await call(app, "backup.take", { reason: "suppression-projet" });
  assert.equal(taken.ok, true, taken.error);
  assert.equal(taken.snapshot.reason, "suppression-projet");
  const stored = readStore(app.profile)["qelm:ovr:roman.js"];
  const copy = await call(app, "backup.project", { id: taken.snapshot.id, file: "roman.js" });
  assert.equal(copy.ok, true, copy.error);
  assert.equal(copy.value, stored);
  assert.equal(JSON.parse(copy.value)[0].t, "Avant la suppression");
  assert.equal(copy.name, "Le Roman « d'essai »");
  assert.equal(copy.notes, "penser au phare");

  assert.equal((await call(app, "backup.project", { id: "../workspace", file: "roman.js" })).ok, false);
  assert.equal((await call(app, "backup.project", { id: taken.snapshot.id, file: "absent.js" })).ok, false);
  assert.deepEqual(await call(app, "backup.notices"), { ok: true, notices: [] });

  // Written after the last snapshot: closing takes one more.
  assert.equal(await app.exec("tessaryn.ws.beats[0].t = 'Dernier mot'; return tessaryn.save();"), true);
  await close(app);
  assert.equal(snapshotFiles(app).length, 3);

  // The next session finds them; its own start holds nothing new and adds nothing.
  app = await launch({ profile: app.profile });
  await until(async () => (await call(app, "backup.list")).snapshots?.length === 3, "snapshots not found again");
  const { snapshots } = await call(app, "backup.list");
  assert.deepEqual(snapshots.map((s) => s.reason), ["fermeture", "suppression-projet", "ouverture"]);
  const last = await call(app, "backup.project", { id: snapshots[0].id, file: "roman.js" });
  assert.equal(JSON.parse(last.value)[0].t, "Dernier mot");
  await close(app);
  assert.equal(snapshotFiles(app).length, 3);
});
