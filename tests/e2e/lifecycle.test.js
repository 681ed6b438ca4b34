// The app's life: closing finishes what is under way in order (the page's
// writes, then the snapshot being taken, then the closing one), and long
// native work leaves the window drawing.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, test } from "node:test";
import { callHost as call, cleanup, dbPath, downloads, endAsSession, launch, readStore, until } from "./harness.js";
import { By, workspace } from "./workspace-helpers.js";
import { exportThrough } from "./book-helpers.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

const folder = (app) => join(dirname(dbPath(app.profile)), "sauvegardes");
const listing = (dir) => (existsSync(dir) ? readdirSync(dir) : []);
const descriptions = (app) => listing(folder(app)).filter((f) => f.endsWith(".sauvegarde"));
const objects = (app) => listing(join(folder(app), "objets")).reduce((n, d) => n + listing(join(folder(app), "objets", d)).length, 0);

const card = (i, full) => ({ id: "c_" + i, p: "I", t: "Chapitre " + i, r: "", s: "[ÉCRIT]", x: "", full, hist: [] });

test("closing while a write is pending and a snapshot is being taken: both finish, then the closing snapshot holds everything", async () => {
  let app = await launch({ store: workspace([{ name: "Roman", file: "roman.js", type: "roman", cards: [card(1, "Il pleuvait.")] }]) });
  profiles.push(app.profile);
  await until(() => descriptions(app).length === 1, "no snapshot at start", 15000);
  const before = objects(app);

  // A long project lands in the store, then the page asks for a snapshot:
  // its new chunks take a while to hash, compress and write.
  await app.exec(`
    let n = 7, words = [];
    for (let k = 0; k < 1_500_000; k++) words.push((n = (n * 1103515245 + 12345) >>> 0).toString(36));
    const card = JSON.stringify({ id: "g_1", p: "I", t: "Tout", r: "", s: "", x: "", full: words.join(" "), w: words.length, n: 0 });
    const post = (fields) => window.webkit.messageHandlers.tessaryn.postMessage(JSON.stringify(fields));
    const ops = [{ key: "qelm:order:long.js", value: '["g_1"]' }, { key: "qelm:card:long.js:g_1", value: card }];
    window.__long = post({ ops, op: "store.batch" }).then(JSON.parse);
    window.__taken = post({ reason: "suppression-projet", op: "backup.take" }).then(JSON.parse);`);
  await until(() => objects(app) > before && descriptions(app).length === 1, "the snapshot was not seen under way", 30000);

  // A change the page has not handed over yet, and the session ends at once.
  await app.exec("tessaryn.ws.beats[0].t = 'Le mot de la fin'; tessaryn.save(); return true;");
  await endAsSession(app, 30000);

  const stored = readStore(app.profile);
  assert.equal(JSON.parse(stored["qelm:ovr:roman.js"])[0].t, "Le mot de la fin");
  const long = stored["qelm:ovr:long.js"];
  assert.ok(long.length > 10_000_000);

  app = await launch({ profile: app.profile });
  const { snapshots } = await until(async () => {
    const r = await call(app, "backup.list");
    return r.snapshots?.length === 3 && r;
  }, "the snapshots are not all there");
  assert.deepEqual(snapshots.map((s) => [s.reason, s.damaged]), [
    ["fermeture", false],
    ["suppression-projet", false],
    ["ouverture", false],
  ]);
  const asked = await call(app, "backup.project", { id: snapshots[1].id, file: "long.js" });
  assert.equal(asked.ok, true, asked.error);
  assert.deepEqual(JSON.parse(asked.value), JSON.parse(long));
  const last = await call(app, "backup.project", { id: snapshots[0].id, file: "roman.js" });
  assert.equal(JSON.parse(last.value)[0].t, "Le mot de la fin");
  await app.quit();
});

test("the page keeps drawing while the host writes a book, and a session that ends meanwhile waits for the file", async () => {
  // A novel long enough that the host works through many frames (600,000 words).
  let n = 11;
  const word = () => (n = (n * 1103515245 + 12345) >>> 0).toString(36).slice(0, 3 + (n % 6));
  const para = () => `<p>${Array.from({ length: 100 }, (_, j) => (j % 9 === 4 ? `<i>${word()}</i>` : word())).join(" ")}.</p>`;
  const cards = Array.from({ length: 60 }, (_, i) => card(i, Array.from({ length: 100 }, para).join("")));
  const app = await launch({ store: workspace([{ name: "Grand roman", file: "grand.js", type: "livre", cards }]) });
  profiles.push(app.profile);
  for (const format of ["odt", "docx"]) {
    await exportThrough(app, { format, mode: "card", author: "Autrice", confirm: false });
    // Frames counted while the host holds the request, and the host's own time.
    await app.exec(`
      const h = webkit.messageHandlers.tessaryn, post = h.postMessage.bind(h);
      const beat = (window.__beat = { frames: [], handler: h, run: true });
      h.postMessage = async (text) => {
        const held = text.endsWith('"op":"book.write"}');
        if (held) beat.sent = performance.now();
        try { return await post(text); } finally { if (held) beat.back = performance.now(); }
      };
      const tick = () => { beat.frames.push(performance.now()); if (beat.run) requestAnimationFrame(tick); };
      requestAnimationFrame(tick);`);
    await app.driver.findElement(By.id("exBtn")).click();
    await until(async () => (await app.exec("return document.getElementById('save').textContent")).includes("exporté ✓"), "not exported", 60000);
    const { sent, back, during } = await app.exec(`const b = window.__beat; b.run = false;
      delete b.handler.postMessage;
      return { sent: b.sent, back: b.back, during: b.frames.filter((t) => t > b.sent && t < b.back).length };`);
    assert.ok(back > sent, "the book was not written through the host");
    // The window held for the whole write would draw no frame at all in it.
    assert.ok(during >= 4, `${format}: ${during} frames in ${(back - sent).toFixed(0)} ms of writing`);
  }

  // The session ends while a book is being written: closing waits, and the file lands whole.
  const before = downloads(app.profile);
  await exportThrough(app, { format: "epub", mode: "card", author: "Autrice", confirm: false });
  await app.exec(`const b = window.__beat, h = b.handler, post = h.postMessage.bind(h);
    b.sent = 0;
    h.postMessage = (text) => { if (text.endsWith('"op":"book.write"}')) b.sent = performance.now(); return post(text); };`);
  await app.driver.findElement(By.id("exBtn")).click();
  await until(() => app.exec("return window.__beat.sent > 0"), "the book was not sent to the host");
  await endAsSession(app, 30000);
  const landed = downloads(app.profile).filter((f) => !before.includes(f));
  assert.deepEqual(landed, ["grand-roman.epub"]);
  const check = spawnSync("unzip", ["-tq", join(app.profile.downloads, landed[0])], { encoding: "utf8" });
  assert.equal(check.status, 0, check.stdout + check.stderr);
});
