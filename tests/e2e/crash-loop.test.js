// Killed at any moment, the app keeps what it acknowledged: round after
// round, the author types into a card and changes the timeline (move, new
// card, deletion, version), waits for "enregistré ✓", and the process is
// killed with SIGKILL; the store, and the page after a restart, hold it all.
// CRASH_ROUNDS=100 runs the long loop.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { childOf, cleanup, launch, storedProject, until } from "./harness.js";
import { By, Key, clickCard, projectStore } from "./desk-helpers.js";

const ROUNDS = Number(process.env.CRASH_ROUNDS || 8);
const profiles = [];
after(() => profiles.forEach(cleanup));

const cards = Array.from({ length: 6 }, (_, i) => ({
  id: "c" + i, p: "I", t: "Chapitre " + i, r: "", s: "[ESQUISSÉ]", x: "",
  full: "<div>" + "mot ".repeat(2000 + i) + "</div>", hist: [{ ts: i, full: "<div>avant " + i + "</div>" }],
}));

// One change to the timeline per round, through the model as the commands
// make it (never to the first card, typed into this round).
const CHANGES = [
  "const [c] = b.splice(1, 1); b.splice(3, 0, c); return tessaryn.save([]);",
  "const c = { id: 'n' + Date.now(), p: 'I', t: 'Nouvelle', r: '', s: '[À AJOUTER]', x: '', full: '', hist: [] }; b.splice(1, 0, c); return tessaryn.save([c]);",
  "b.splice(b.length - 1, 1); return tessaryn.save();",
  "return tessaryn.ensureVersions([b[2]]).then(() => { b[2].hist.unshift({ ts: Date.now(), full: b[2].full }); return tessaryn.save(b[2]); });",
];

const pageProject = (app) =>
  app.exec("return tessaryn.ensureVersions(tessaryn.ws.beats).then(() => JSON.stringify(tessaryn.ws.beats))");

test("a crash loop: what was acknowledged survives SIGKILL, round after round", async () => {
  const app = await launch({ store: projectStore(cards), width: 1400, height: 900 });
  profiles.push(app.profile);
  for (let round = 0; round < ROUNDS; round++) {
    // Typed into the first card's text, each key acknowledged before the next round goes on.
    await clickCard(app, 0);
    const typed = await app.exec("return tessaryn.ws.beats[0].id");
    const area = await app.driver.findElement(By.id("e_full"));
    await area.click();
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
    await area.sendKeys(" tour" + round);
    await until(async () => (await app.exec("return document.getElementById('save').textContent")) === "enregistré ✓", `round ${round}: not acknowledged`);
    assert.equal(await app.exec("const b = tessaryn.ws.beats; " + CHANGES[round % CHANGES.length]), true, `round ${round}`);
    assert.equal(await app.exec("return globalThis.__tessarynFlush()"), true);
    const expected = await pageProject(app);
    process.kill(Number(childOf(app.child.pid)), "SIGKILL");
    await app.quit();
    assert.equal(storedProject(app.profile, "roman.js"), expected, `round ${round}: the store`);
    await app.start();
    assert.equal(await pageProject(app), expected, `round ${round}: the page after a restart`);
    assert.match(await app.exec("return tessaryn.ws.beats.find((c) => c.id === arguments[0])?.full ?? ''", typed), new RegExp("tour" + round));
  }
  await app.quit();
});
