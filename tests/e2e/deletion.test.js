// Deleting a cartouche from its card, after two questions.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { after, test } from "node:test";
import { cleanup, downloads, until } from "./harness.js";
import {
  By,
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

const QUESTION = (title) => `Supprimer définitivement « ${title} » ?\n\n⚠ Aucun retour arrière possible.`;
const EXPORT = "Exporter tout le projet en .json avant la suppression ? (sécurité recommandée)";

const cardAt = (app, i) => app.driver.findElement(By.css(`#list .card[data-i="${i}"]`));
async function clickDelete(app, i) {
  await app.exec("document.getElementById('save').textContent = ''");
  // The card's buttons show while the pointer is over it.
  const node = await cardAt(app, i);
  // Away first: a card drawn anew under a resting pointer is not hovered yet.
  await app.driver.actions().move({ x: 1, y: 1 }).move({ origin: node }).perform();
  const del = await node.findElement(By.css(".card-del"));
  await until(() => del.isDisplayed(), "the card's buttons never showed");
  await del.click();
}
const ids = async (app) => (await state(app)).beats.map((c) => c.id);

// The previous deletion's flash may still show: the timeline is awaited first.
async function cardsLeft(app, count) {
  await until(async () => (await ids(app)).length === count, `${count} cards were not left`);
  await flashIs(app, "cartouche supprimée");
}

test("deleting above, below, the selected one, an untitled one and the last one", async () => {
  const cards = [card("c0", "Un"), card("c1", ""), card("c2", "Trois"), card("c3", "Quatre"), card("c4", "Cinq")];
  const roman = { name: "Roman", file: "roman.js", type: "livre", cards };
  const app = await start(profiles, workspace([roman]));
  await (await cardAt(app, 2)).findElement(By.css(".card-head")).click();
  assert.equal((await state(app)).sel, 2);

  // Above the selection, with the safety copy: the copy still holds the card.
  await clickDelete(app, 0);
  assert.equal(await answerBox(app, true), QUESTION("Un"));
  assert.equal(await answerBox(app, true), EXPORT);
  await flashIs(app, "cartouche supprimée");
  const [copy] = await awaitDownloads(app.profile, 1);
  assert.equal(copy, "roman.json");
  assert.deepEqual(JSON.parse(downloaded(app.profile, copy)).cards, cards);
  let s = await state(app);
  assert.deepEqual(s.beats.map((c) => c.id), ["c1", "c2", "c3", "c4"]);
  assert.equal(s.sel, 1, "the same cartouche stays selected");
  assert.deepEqual(JSON.parse((await stored(app))["qelm:ovr:roman.js"]), cards.slice(1));

  // Below the selection, no copy: the selection does not move.
  await clickDelete(app, 3);
  assert.equal(await answerBox(app, true), QUESTION("Cinq"));
  await answerBox(app, false);
  await cardsLeft(app, 3);
  s = await state(app);
  assert.deepEqual([s.beats.map((c) => c.id), s.sel], [["c1", "c2", "c3"], 1]);
  assert.equal(downloads(app.profile).length, 1);

  // Declining the first question changes nothing.
  await clickDelete(app, 2);
  assert.equal(await answerBox(app, false), QUESTION("Quatre"));
  assert.deepEqual(await ids(app), ["c1", "c2", "c3"]);

  // An untitled cartouche is asked about by its empty title.
  await clickDelete(app, 0);
  assert.equal(await answerBox(app, true), QUESTION(""));
  await answerBox(app, false);
  await cardsLeft(app, 2);
  s = await state(app);
  assert.deepEqual([s.beats.map((c) => c.id), s.sel], [["c2", "c3"], 0]);

  // The selected one: no selection, the editor shows its empty state.
  await clickDelete(app, 0);
  await answerBox(app, true);
  await answerBox(app, false);
  await cardsLeft(app, 1);
  s = await state(app);
  assert.deepEqual([s.beats.map((c) => c.id), s.sel], [["c3"], null]);
  assert.match(await app.exec("return document.getElementById('editor').textContent"), /Clique une cartouche/);

  // The last one: an empty timeline, stored empty; loaded again it counts as missing.
  await clickDelete(app, 0);
  await answerBox(app, true);
  await answerBox(app, false);
  await cardsLeft(app, 0);
  assert.equal(await app.exec("return document.querySelectorAll('#list .card').length"), 0);
  assert.equal((await stored(app))["qelm:ovr:roman.js"], "[]");
  await app.restart();
  assert.deepEqual((await state(app)).beats.map((c) => c.t), ["Nouvelle cartouche"]);
  await app.quit();
});

test("a safety copy that cannot be written is told, and the author decides", async () => {
  const cards = [card("c0", "Un"), card("c1", "Deux")];
  const app = await start(profiles, workspace([{ name: "Roman", file: "roman.js", cards }]));
  // The downloads folder cannot be made: a file stands in its place.
  writeFileSync(app.profile.downloads, "occupé");

  await menu(app, "pmExpJson");
  assert.match(await answerBox(app), /^⚠ Export impossible : .+/);

  await clickDelete(app, 0);
  await answerBox(app, true);
  assert.equal(await answerBox(app, true), EXPORT);
  assert.match(await answerBox(app, false), /^⚠ La copie \.json n'a pas pu être enregistrée : .+\n\nSupprimer quand même \?$/);
  assert.deepEqual(await ids(app), ["c0", "c1"], "kept when the author stops");

  await clickDelete(app, 0);
  await answerBox(app, true);
  await answerBox(app, true);
  await answerBox(app, true);
  await cardsLeft(app, 1);
  assert.deepEqual(await ids(app), ["c1"]);
  await app.quit();
});
