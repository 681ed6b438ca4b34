// Shared by the desk tests: a seeded project and the author's gestures.
import assert from "node:assert/strict";
import { By, Key } from "selenium-webdriver";
import { launch, readStore, until } from "./harness.js";

export { By, Key };

// A store holding one current project with these cards.
export function projectStore(cards, { type = "livre", file = "roman.js" } = {}) {
  return {
    "qelm:idx": JSON.stringify([{ name: "Roman", file, type }]),
    "qelm:cur": file,
    [`qelm:ovr:${file}`]: JSON.stringify(cards),
  };
}

// Cards c0, c1… with titles "T0"… and the given sections.
export function cardsIn(sections, extra = {}) {
  return sections.map((p, k) => ({ id: `c${k}`, p, t: `T${k}`, s: "[ESQUISSÉ]", x: "", full: "", ...extra }));
}

export async function start(profiles, store, options = {}) {
  const app = await launch({ store, width: 1400, height: 900, ...options });
  profiles.push(app.profile);
  return app;
}

export const cardIds = (app) => app.exec(`return tessaryn.ws.beats.map((c) => c.id)`);

// Resolves once the page has painted a frame and run what waited for it
// (the timeline takes an edit in the frame after the one showing it).
export const afterFrame = (app) => app.exec("return new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)))");

export const view = (app) =>
  app.exec(`return {
    ids: tessaryn.ws.beats.map((c) => c.id),
    sections: tessaryn.ws.beats.map((c) => c.p),
    sel: tessaryn.ws.sel,
    titles: [...document.querySelectorAll('#list .card .card-title')].map((n) => n.textContent),
    shown: [...document.querySelectorAll('#list .card')].map((n) => !n.classList.contains('off')),
    selected: [...document.querySelectorAll('#list .card')].map((n) => n.classList.contains('sel')),
    flash: document.getElementById('save').textContent,
  }`);

export const card = (app, i) => app.driver.findElement(By.css(`#list .card[data-i="${i}"]`));

export async function clickCard(app, i) {
  await (await card(app, i)).findElement(By.css(".card-head")).click();
}

// Ctrl + key, sent to whatever holds the focus.
export async function ctrl(app, key) {
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();
}

// Answers the interface's prompt (its own dialog, or the built-in box
// while the dialogs are still placeholders); `answer` null cancels.
export async function answerPrompt(app, answer) {
  let box = null;
  try {
    box = await app.driver.switchTo().alert();
  } catch {
    box = null;
  }
  if (box) {
    if (answer === null) return box.dismiss();
    if (answer) await box.sendKeys(answer);
    return box.accept();
  }
  await until(() => app.exec(`return document.getElementById('promptModal')?.classList.contains('show')`), "no prompt");
  const input = await app.driver.findElement(By.id("promptInput"));
  await until(() => app.exec("return document.activeElement?.id === 'promptInput'"), "the prompt's field never took the focus");
  if (answer === null) return input.sendKeys(Key.ESCAPE);
  await input.clear();
  if (answer) await input.sendKeys(answer);
  return input.sendKeys(Key.ENTER);
}

// The stored cards once the last save is committed.
export async function storedCards(app, file = "roman.js") {
  await app.exec("return globalThis.__tessarynFlush()");
  return JSON.parse(readStore(app.profile)[`qelm:ovr:${file}`] ?? "null");
}

// The selected card's text as the editor stored it, beside what a whole read
// of its text area gives, and the counts shown beside a fresh count of it:
// the stored text with a space added is a text nobody has counted yet, and
// counts the same. Waits for the timeline's refresh first.
export async function editorAgreement(app) {
  await afterFrame(app);
  return app.exec(`const card = tessaryn.ws.beats[tessaryn.ws.sel], whole = tessaryn.wholeText();
    let differsAt = -1;
    if (card.full !== whole) for (differsAt = 0; card.full[differsAt] === whole[differsAt]; differsAt++);
    const n = tessaryn.nwords(card.full + ' '), v = tessaryn.valwords(card.full + ' ');
    let hash = 0;
    for (let k = 0; k < card.full.length; k++) hash = (hash * 31 + card.full.charCodeAt(k)) | 0;
    return { hash, differsAt, near: differsAt < 0 ? '' : card.full.slice(differsAt - 40, differsAt + 40) + ' | ' + whole.slice(differsAt - 40, differsAt + 40),
      counts: [n, v], wc: document.getElementById('e_wc').textContent,
      badge: document.querySelector('#list .card[data-i="' + tessaryn.ws.sel + '"] .wcx').textContent }`);
}

// What the word count and the card's badge show for counts [n, v].
export const countsShown = ([n, v]) => ({ wc: n > 0 ? `· ${n} mots` : "· à écrire", badge: n === 0 ? "à écrire" : v > 0 ? `✓ ${v}/${n}` : `${n} mots` });

// Runs each [name, step] as a subtest of `t`; after each, the stored text is
// what a whole read of the area gives, the counts shown are a fresh count's,
// and the step did change the text.
export async function stepsKeepAgreement(t, app, steps) {
  let before = await editorAgreement(app);
  for (const [name, step] of steps) {
    await t.test(name, async () => {
      await step();
      const now = await editorAgreement(app);
      assert.equal(now.differsAt, -1, `stored text and whole read differ: ${now.near}`);
      assert.deepEqual({ wc: now.wc, badge: now.badge }, countsShown(now.counts));
      assert.notEqual(now.hash, before.hash, "the step changed the text");
      before = now;
    });
  }
}
