// Making, renaming and deleting projects from the project menu.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { cleanup, downloads, until } from "./harness.js";
import {
  By,
  Key,
  answerBox,
  awaitDownloads,
  card,
  downloaded,
  flashIs,
  menu,
  start,
  state,
  stored,
  workspace,
} from "./workspace-helpers.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

const shown = (app) => app.exec("return document.getElementById('newProjModal').classList.contains('show')");
const titles = (app) => app.exec("return [...document.querySelectorAll('#list .card .card-title')].map((n) => n.textContent)");

async function answerPrompt(app, answer) {
  await until(() => app.exec("return document.getElementById('promptModal').classList.contains('show')"), "no prompt");
  const input = await app.driver.findElement(By.id("promptInput"));
  await until(() => app.exec("return document.activeElement?.id === 'promptInput'"), "the prompt's field never took the focus");
  if (answer === null) return input.sendKeys(Key.ESCAPE);
  await input.clear();
  await input.sendKeys(answer, Key.ENTER);
}

test("a new project from the dialog, a refused blank title, and a rename that keeps the file", async () => {
  const roman = { name: "Roman", file: "roman.js", type: "livre", cards: [card("c_r", "Un")] };
  const app = await start(profiles, workspace([roman]));
  await menu(app, "pmNew");
  assert.equal(await shown(app), true);
  const options = await app.exec("return [...document.getElementById('npType').options].map((o) => [o.value, o.textContent])");
  assert.deepEqual(options, [
    ["livre", "Roman / Livre — « Chapitre »"],
    ["poesie", "Recueil de poésie — « Section »"],
    ["theatre", "Théâtre — « Acte »"],
    ["scenario", "Scénario — « Séquence »"],
    ["nouvelles", "Nouvelles — « Recueil »"],
    ["essai", "Essai — « Partie »"],
    ["libre", "Libre — « Section »"],
  ]);
  await until(() => app.exec("return document.activeElement?.id === 'npName'"), "the title field takes the focus");
  await app.screenshot("projects-new-dialog");

  await app.driver.findElement(By.id("npCreate")).click();
  await flashIs(app, "titre requis");
  assert.equal(await shown(app), true, "the dialog stays open");

  await app.driver.findElement(By.css("#npType option[value='theatre']")).click();
  await app.driver.findElement(By.id("npName")).sendKeys("  La Mouette ", Key.ENTER);
  await flashIs(app, "projet créé");
  assert.equal(await shown(app), false);
  let s = await state(app);
  assert.equal(s.file, "la-mouette.js");
  assert.equal(s.type, "theatre");
  assert.equal(s.projTitle, "La Mouette");
  assert.deepEqual(await titles(app), ["Nouvelle cartouche"]);
  let saved = await stored(app);
  assert.equal(
    saved["qelm:idx"],
    '[{"name":"Roman","file":"roman.js","type":"livre"},{"name":"La Mouette","file":"la-mouette.js","type":"theatre"}]',
  );
  assert.equal(saved["qelm:cur"], "la-mouette.js");
  const [fresh] = JSON.parse(saved["qelm:ovr:la-mouette.js"]);
  assert.deepEqual(Object.keys(fresh), ["id", "p", "t", "r", "s", "x", "full", "hist"]);
  assert.equal(fresh.t, "Nouvelle cartouche");

  // "×" closes without creating anything.
  await menu(app, "pmNew");
  await app.driver.findElement(By.id("npName")).sendKeys("Jamais");
  await app.driver.findElement(By.css("#newProjModal .x")).click();
  assert.equal(await shown(app), false);
  assert.equal((await state(app)).list.length, 2);

  // Rename: cancelled, unchanged, blank — nothing; then a real name.
  for (const answer of [null, "La Mouette", "   "]) {
    await menu(app, "pmRename");
    await answerPrompt(app, answer);
  }
  assert.equal((await state(app)).list[1].name, "La Mouette");
  await menu(app, "pmRename");
  assert.equal(await app.exec("return document.getElementById('promptInput').value"), "La Mouette");
  await answerPrompt(app, " Les Mouettes ");
  await until(async () => (await state(app)).projTitle === "Les Mouettes", "renamed");
  s = await state(app);
  assert.deepEqual(s.list[1], { name: "Les Mouettes", file: "la-mouette.js", type: "theatre" });
  assert.equal(await app.exec("return document.title"), "Les Mouettes — Tessaryn");

  // The old title is free as a name, not as a file name.
  await menu(app, "pmNew");
  await app.driver.findElement(By.id("npName")).sendKeys("La Mouette");
  await app.driver.findElement(By.id("npCreate")).click();
  await flashIs(app, "projet créé");
  s = await state(app);
  assert.deepEqual(s.list.at(-1), { name: "La Mouette", file: "la-mouette-2.js", type: "livre" });
  saved = await stored(app);
  assert.ok(saved["qelm:ovr:la-mouette.js"], "the renamed project keeps its cards");
  await app.quit();
});

test("deleting projects: declined, then with and without the safety copy, down to a fresh default", async () => {
  const roman = { name: "Roman", file: "roman.js", type: "livre", cards: [card("c_r", "Un"), card("c_r2", "Deux")] };
  const essai = { name: "Essai", file: "essai.js", type: "essai", cards: [card("c_e", "Thèse")] };
  const store = { ...workspace([roman, essai]), "qelm:notes2:roman.js": "mes notes" };
  const app = await start(profiles, store);
  const before = await stored(app);

  await menu(app, "pmDelete");
  assert.equal(await answerBox(app, false), "Supprimer le projet « Roman » ?\n\n⚠ Irréversible : cartouches et historique perdus.");
  assert.deepEqual(await stored(app), before, "declined: nothing changes");

  // Deleted with its safety copy, which holds the whole project.
  await menu(app, "pmDelete");
  await answerBox(app, true);
  assert.equal(await answerBox(app, true), "Exporter le projet en .json avant de le supprimer ? (sauvegarde de sécurité)");
  await flashIs(app, "projet supprimé");
  const [copy] = await awaitDownloads(app.profile, 1);
  assert.equal(copy, "roman.json");
  assert.deepEqual(JSON.parse(downloaded(app.profile, copy)), { title: "Roman", type: "livre", cards: roman.cards });
  let s = await state(app);
  assert.deepEqual(s.list, [{ name: "Essai", file: "essai.js", type: "essai" }]);
  assert.equal(s.file, "essai.js", "the first project of the index is loaded");
  assert.deepEqual(await titles(app), ["Thèse"]);
  let saved = await stored(app);
  assert.equal(saved["qelm:ovr:roman.js"], undefined);
  assert.equal(saved["qelm:cur"], "essai.js");
  assert.equal(saved["qelm:notes2:roman.js"], "mes notes", "the notes stay behind");

  // The last project, without a copy: a fresh default project, not the starter content.
  // (The first deletion's flash may still show: the state is awaited instead.)
  await menu(app, "pmDelete");
  await answerBox(app, true);
  await answerBox(app, false);
  await until(async () => (await state(app)).file === "nouveau-projet.js", "the last project was not deleted");
  await flashIs(app, "projet supprimé");
  s = await state(app);
  assert.deepEqual(s.list, [{ name: "Nouveau projet", file: "nouveau-projet.js", type: "libre" }]);
  assert.equal(s.type, "libre");
  assert.deepEqual(s.beats.map((c) => c.t), ["Nouvelle cartouche"]);
  assert.notEqual(s.beats[0].id, "c_starter");
  saved = await stored(app);
  assert.equal(saved["qelm:ovr:essai.js"], undefined);
  assert.equal(saved["qelm:cur"], "nouveau-projet.js");
  assert.equal(JSON.parse(saved["qelm:ovr:nouveau-projet.js"])[0].t, "Nouvelle cartouche");
  assert.equal(downloads(app.profile).length, 1, "no copy when declined");

  // A new project with a deleted one's title gets its file name, and with it its notes.
  await menu(app, "pmNew");
  await app.driver.findElement(By.id("npName")).sendKeys("Roman", Key.ENTER);
  await flashIs(app, "projet créé");
  assert.equal((await state(app)).file, "roman.js");
  await app.quit();
});
