// Messages and dialogs: the status flash, the interface's prompt and the
// opening and closing rules of the modal dialogs.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { cleanup, launch, until } from "./harness.js";

let app;
before(async () => {
  app = await launch({ width: 1280, height: 820 });
});
after(async () => {
  await app.quit();
  cleanup(app.profile);
});

const find = (css) => app.driver.findElement(By.css(css));
const isOpen = (id) => app.exec("return document.getElementById(arguments[0]).classList.contains('show')", id);

// Opens the prompt from the page; its answer lands in window.__answer.
async function ask(message, initial) {
  await app.exec(
    `window.__answer = 'pending';
     tessaryn.uiPrompt(arguments[0], arguments[1]).then((a) => { window.__answer = a; });`,
    message,
    initial,
  );
  await until(() => app.exec("return document.activeElement?.id === 'promptInput'"), "the prompt's field never took the focus");
}
const answer = () => app.exec("return window.__answer");

test("two flashes 1 s apart: the second replaces the first and stays 1500 ms after it", async () => {
  const samples = await app.exec(`
    const save = document.getElementById('save');
    const seen = {};
    const at = (ms, fn) => new Promise((ok) => setTimeout(() => { fn(); ok(); }, ms));
    return Promise.all([
      at(0, () => tessaryn.flash('premier')),
      at(500, () => (seen.first = save.textContent)),
      at(1000, () => { tessaryn.flash('second'); seen.replaced = save.textContent; }),
      at(1700, () => (seen.afterFirstWouldEnd = save.textContent)),
      at(2350, () => (seen.justBefore = save.textContent)),
      at(2650, () => (seen.after = save.textContent)),
    ]).then(() => seen);
  `);
  assert.deepEqual(samples, { first: "premier", replaced: "second", afterFirstWouldEnd: "second", justBefore: "second", after: "" });
});

test("the prompt answers the typed text, the empty text, or none", async () => {
  await app.exec("window.__enters = 0; window.addEventListener('keydown', (e) => { if (e.key === 'Enter') window.__enters++; });");

  await ask("Titre de la cartouche ?", "Chapitre 3");
  assert.equal(await isOpen("promptModal"), true);
  const shown = await app.exec(`const i = document.getElementById('promptInput');
    return [document.getElementById('promptMsg').textContent, i.value, i.selectionStart, i.selectionEnd, document.activeElement === i]`);
  assert.deepEqual(shown, ["Titre de la cartouche ?", "Chapitre 3", 0, 10, true], "the default is fully selected");
  await find("#promptInput").sendKeys("X");
  await find("#promptInput").sendKeys(Key.ENTER);
  assert.deepEqual([await answer(), await isOpen("promptModal")], ["X", false]);
  assert.equal(await app.exec("return window.__enters"), 0, "Enter reaches nothing else");

  await ask("Nom ?");
  assert.equal(await app.exec("return document.getElementById('promptInput').value"), "");
  await find("#promptOk").click();
  assert.equal(await answer(), "", "confirmed empty: the empty text");

  await ask("Nom ?", "x");
  await find("#promptInput").sendKeys(Key.END, "  ");
  await find("#promptOk").click();
  assert.equal(await answer(), "x  ", "never trimmed");

  await ask("Nom ?", "gardé");
  await find("#promptModal").click();
  assert.deepEqual([await answer(), await isOpen("promptModal")], [null, false], "backdrop: none");

  await ask("Nom ?", "gardé");
  await find("#promptMsg").click();
  assert.deepEqual([await answer(), await isOpen("promptModal")], ["pending", true], "a click inside the panel does nothing");
  await find("#promptInput").sendKeys(Key.ESCAPE);
  assert.equal(await answer(), null, "Escape: none");

  await ask("Nom ?", "gardé");
  await find("#promptCancel").click();
  assert.equal(await answer(), null, "Annuler: none");
});

test("modal dialogs close on their ×, their closing button, their backdrop and, for preferences and help, Escape", async () => {
  // The backdrop, away from any panel: the window's top left corner.
  const clickBackdrop = () => app.driver.actions().move({ x: 4, y: 4 }).click().perform();
  await find("#prefsBtn").click();
  assert.equal(await isOpen("prefs"), true);
  await find("#prefs .x").click();
  assert.equal(await isOpen("prefs"), false);

  await find("#prefsBtn").click();
  await find("#prefs .sec").click();
  assert.equal(await isOpen("prefs"), true, "a click inside the panel keeps it");
  await clickBackdrop();
  assert.equal(await isOpen("prefs"), false);
  await find("#prefsBtn").click();
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  assert.equal(await isOpen("prefs"), false, "Escape closes the preferences");

  await find("#helpBtn").click();
  assert.equal(await isOpen("helpModal"), true);
  await find("#helpModal .foot button").click();
  assert.equal(await isOpen("helpModal"), false);
  await find("#helpBtn").click();
  await clickBackdrop();
  assert.equal(await isOpen("helpModal"), false);
});

test("alerts and confirmations use the built-in boxes and give the answer", async () => {
  await app.exec("window.__confirm = 'pending'; setTimeout(() => { window.__confirm = tessaryn.confirmT('Supprimer ?\\nVraiment ?'); })");
  const box = await app.driver.wait(async () => {
    try {
      return await app.driver.switchTo().alert();
    } catch {
      return null;
    }
  }, 3000);
  assert.equal(await box.getText(), "Supprimer ?\nVraiment ?");
  await box.dismiss();
  assert.equal(await app.exec("return window.__confirm"), false);
});

test("in English the messages the dictionary knows are translated, the others shown as written", async () => {
  const en = await launch({ width: 1280, height: 820, store: { "qelm:lang": "en" } });
  try {
    await en.exec(`setTimeout(() => tessaryn.confirmT('Exporter le projet en .json avant de le supprimer ? (sauvegarde de sécurité)'))`);
    const box = await en.driver.wait(() => en.driver.switchTo().alert().catch(() => null), 3000);
    assert.equal(await box.getText(), "Export the project as .json before deleting it? (safety backup)");
    await box.accept();
    await en.exec(`setTimeout(() => tessaryn.alertT('Supprimer « Chapitre 1 » ?'))`);
    const other = await en.driver.wait(() => en.driver.switchTo().alert().catch(() => null), 3000);
    assert.equal(await other.getText(), "Supprimer « Chapitre 1 » ?");
    await other.accept();
    await en.exec("tessaryn.flash('Lecture du fichier impossible.'); tessaryn.uiPrompt('Lecture du fichier impossible.')");
    assert.deepEqual(await en.exec("return [document.getElementById('save').textContent, document.getElementById('promptMsg').textContent]"), [
      "The file could not be read.",
      "The file could not be read.",
    ]);
  } finally {
    await en.quit();
    cleanup(en.profile);
  }
});
