// The workshop from the keyboard alone: cards, menus and dialogs.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { cleanup, until } from "./harness.js";
import { By, Key, cardsIn, projectStore, start } from "./desk-helpers.js";

const profiles = [];
let app;
before(async () => {
  app = await start(profiles, projectStore(cardsIn(["I", "I", "II"])));
});
after(async () => {
  await app?.quit();
  profiles.forEach(cleanup);
});

const active = () => app.exec("const a = document.activeElement; return a ? (a.id || a.className) : null");
const press = (...keys) => app.driver.actions().sendKeys(...keys).perform();

test("a card is reached with Tab and opened with Enter or Space, in the accent's focus ring", async () => {
  await app.exec("document.querySelector('#list .card[data-i=\"0\"]').focus()");
  await press(Key.TAB);
  assert.deepEqual(
    await app.exec("const a = document.activeElement; return [a.matches('.card'), a.closest('.card')?.dataset.i]"),
    [false, "0"],
    "Tab goes into the card's own controls first",
  );
  await app.exec("document.querySelector('#list .card[data-i=\"1\"]').focus()");
  await press(Key.ENTER);
  await until(() => app.exec("return tessaryn.ws.sel === 1"), "Enter did not open the card");
  assert.equal(await app.exec("return document.activeElement.dataset.i"), "1", "the focus stays on the opened card");
  const ring = await app.exec(`const s = getComputedStyle(document.activeElement);
    return { style: s.outlineStyle, colour: s.outlineColor,
      lime: getComputedStyle(document.body).getPropertyValue('--lime').trim() }`);
  assert.equal(ring.style, "solid");
  const hex = (rgb) => "#" + rgb.match(/\d+/g).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, "0")).join("");
  assert.equal(hex(ring.colour), ring.lime);
  await app.exec("document.querySelector('#list .card[data-i=\"2\"]').focus()");
  await press(Key.SPACE);
  await until(() => app.exec("return tessaryn.ws.sel === 2"), "Space did not open the card");
});

test("a menu opens with Enter, moves with the arrows and closes with Escape back on its button", async () => {
  await app.exec("document.getElementById('projMenuBtn').focus()");
  await press(Key.ENTER);
  assert.equal(await app.exec("return document.getElementById('projMenu').classList.contains('open')"), true);
  assert.equal(await active(), "pmNew");
  await press(Key.ARROW_DOWN);
  assert.equal(await active(), "pmRename");
  await press(Key.ARROW_UP, Key.ARROW_UP);
  assert.equal(await active(), "pmDelete", "the arrows wrap around");
  await press(Key.ESCAPE);
  assert.equal(await app.exec("return document.getElementById('projMenu').classList.contains('open')"), false);
  assert.equal(await active(), "projMenuBtn");
});

test("a dialog takes the focus, keeps Tab inside, closes with Escape and gives the focus back", async () => {
  await app.exec("document.getElementById('prefsBtn').focus()");
  await press(Key.ENTER);
  await until(() => app.exec("return document.getElementById('prefs').classList.contains('show')"), "no dialog");
  await until(async () => (await active()) === "pfPseudo", "the dialog's first field has no focus");
  for (let i = 0; i < 20; i++) {
    await press(Key.TAB);
    assert.equal(await app.exec("return document.getElementById('prefs').contains(document.activeElement)"), true, `Tab ${i} left the dialog`);
  }
  await press(Key.ESCAPE);
  assert.equal(await app.exec("return document.getElementById('prefs').classList.contains('show')"), false);
  await until(async () => (await active()) === "prefsBtn", "the focus did not come back");

  // The help closes with Escape too; the new-project dialog does not.
  await app.exec("document.getElementById('helpBtn').click()");
  await until(() => app.exec("return document.getElementById('helpModal').classList.contains('show')"), "no help");
  await press(Key.ESCAPE);
  assert.equal(await app.exec("return document.getElementById('helpModal').classList.contains('show')"), false);
  await app.exec("document.getElementById('pmNew').click()");
  await until(async () => (await active()) === "npName", "no focus in the new-project dialog");
  await press(Key.ESCAPE);
  assert.equal(await app.exec("return document.getElementById('newProjModal').classList.contains('show')"), true);
  await app.exec("document.querySelector('#newProjModal .x').click()");
});

test("Escape leaves a card's history, unless a dialog above it takes the key", async () => {
  const historyOpen = () => app.exec("return tessaryn.ws.histCard !== null");
  await app.exec("tessaryn.selectCard(0); document.getElementById('e_histBtn').click()");
  await until(historyOpen, "the history did not open");
  // The help opened over the history closes first; the history stays.
  await app.exec("document.getElementById('helpBtn').click()");
  await until(() => app.exec("return document.getElementById('helpModal').classList.contains('show')"), "no help");
  await press(Key.ESCAPE);
  assert.equal(await app.exec("return document.getElementById('helpModal').classList.contains('show')"), false);
  assert.equal(await historyOpen(), true, "one Escape closed two things");
  await press(Key.ESCAPE);
  await until(async () => !(await historyOpen()), "Escape did not leave the history");
  assert.equal(await app.exec("return document.getElementById('e_t') !== null"), true, "the card's form is back");
});
