// What an author does in the page never moves, restyles or loses the wrong
// text: dialogs hold the keyboard, commands find their card by identity,
// formatting stays plain elements, stored styles stay harmless.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { cleanup, until } from "./harness.js";
import { By, Key, answerPrompt, cardsIn, clickCard, ctrl, projectStore, start, storedCards, view } from "./desk-helpers.js";

const profiles = [];
let app;
before(async () => {
  app = await start(profiles, projectStore(cardsIn(["I", "I", "I", "I"])));
});
after(async () => {
  await app?.quit();
  profiles.forEach(cleanup);
});

// Puts a fresh copy of the four cards back, saved, with card `sel` selected.
async function reset(sel = null) {
  await app.exec(
    `tessaryn.ws.beats.splice(0, tessaryn.ws.beats.length, ...arguments[0]);
     tessaryn.ws.sel = arguments[1]; tessaryn.render(); tessaryn.editor(); return tessaryn.save();`,
    cardsIn(["I", "I", "I", "I"]),
    sel,
  );
}

const chooseOnCard = (i, value) =>
  app.exec(
    `const s = document.querySelector('#list .card[data-i="' + arguments[0] + '"] .card-sec');
     s.value = arguments[1]; s.dispatchEvent(new Event('change', { bubbles: true }));`,
    i,
    value,
  );

test("keys typed in the section prompt move no card, and its answer files the card it was asked for", async () => {
  await reset();
  await clickCard(app, 1);
  await chooseOnCard(2, "__new__");
  await until(() => app.exec("return document.activeElement?.id === 'promptInput'"), "no prompt");
  // Ctrl+↓ in the dialog would move the selected card behind it.
  await ctrl(app, Key.ARROW_DOWN);
  await ctrl(app, Key.ARROW_UP);
  assert.deepEqual((await view(app)).ids, ["c0", "c1", "c2", "c3"]);
  // The list changes under the open prompt: the answer still files c2.
  await app.exec("tessaryn.ws.beats.reverse(); tessaryn.ws.sel = 2; tessaryn.render();");
  await answerPrompt(app, "Épilogue");
  await until(async () => (await view(app)).sections.includes("Épilogue"), "not filed");
  const v = await view(app);
  assert.deepEqual(v.ids, ["c3", "c1", "c0", "c2"]);
  assert.deepEqual(v.sections, ["I", "I", "I", "Épilogue"]);
  assert.equal(v.ids[v.sel], "c1", "the selection stays on its card");
  assert.deepEqual((await storedCards(app)).map((c) => c.id), ["c3", "c1", "c0", "c2"]);
});

test("the editor's section prompt files the selected card even if the list moved meanwhile", async () => {
  await reset();
  await clickCard(app, 1);
  await app.exec(`const s = document.getElementById('e_p'); s.value = '__new__'; s.dispatchEvent(new Event('change'))`);
  await until(() => app.exec("return document.activeElement?.id === 'promptInput'"), "no prompt");
  await app.exec("tessaryn.ws.beats.unshift(tessaryn.ws.beats.pop()); tessaryn.ws.sel = 2; tessaryn.render();");
  await answerPrompt(app, "II");
  await until(async () => (await view(app)).sections.includes("II"), "not filed");
  const v = await view(app);
  assert.deepEqual(v.ids, ["c3", "c0", "c2", "c1"]);
  assert.equal(v.ids[v.sel], "c1");
});

test("bold typed after a validation is stored as b, not as a styled span", async () => {
  await reset();
  await clickCard(app, 0);
  const area = await app.driver.findElement(By.id("e_full"));
  await area.click();
  await area.sendKeys("un deux trois");
  const select = (from, to) =>
    app.exec(
      `const t = document.getElementById('e_full').querySelector('div')?.firstChild || document.getElementById('e_full').firstChild;
       const r = document.createRange(); r.setStart(t, arguments[0]); r.setEnd(t, arguments[1]);
       getSelection().removeAllRanges(); getSelection().addRange(r);`,
      from,
      to,
    );
  await select(0, 2);
  await app.driver.findElement(By.xpath("//button[.='✓ Valider la sélection']")).click();
  await until(async () => /background-color/.test((await storedCards(app))[0].full), "not validated");
  // The last word, made bold and italic from the keyboard.
  await app.exec(`const a = document.getElementById('e_full'); a.focus();
    const w = document.createTreeWalker(a, NodeFilter.SHOW_TEXT); let t, last;
    while ((t = w.nextNode())) last = t;
    const r = document.createRange(); r.setStart(last, last.data.length - 5); r.setEnd(last, last.data.length);
    getSelection().removeAllRanges(); getSelection().addRange(r);`);
  await ctrl(app, "b");
  await ctrl(app, "i");
  const full = await until(async () => {
    const f = (await storedCards(app))[0].full;
    return /trois/.test(f) && /<i>|<b>/.test(f) ? f : null;
  }, "no formatting stored");
  assert.match(full, /<b>(<i>)?trois(<\/i>)?<\/b>|<i><b>trois<\/b><\/i>/);
  assert.doesNotMatch(full, /font-weight|font-style/);
});

test("stored styles keep only what editing writes: no image, no position", async () => {
  await reset();
  await app.exec(
    `tessaryn.ws.beats[0].full = arguments[0]; tessaryn.render();`,
    '<div><span style="background-image: url(http://127.0.0.1:9/p.png); position: fixed; inset: 0; font-weight: bold; background-color: rgb(1, 2, 3)">mot</span>' +
      '<span style="position:fixed">seul</span><u style="text-decoration: underline; z-index: 9">souligné</u></div>',
  );
  await clickCard(app, 0);
  const html = await app.exec("return document.getElementById('e_full').innerHTML");
  assert.equal(
    html,
    '<div><span style="font-weight: bold; background-color: rgb(1, 2, 3);">mot</span><span>seul</span><u style="text-decoration: underline;">souligné</u></div>',
  );
});

test("a word processor's line break (U+000B) pasted becomes a line break", async () => {
  await reset();
  await clickCard(app, 0);
  await app.exec(`const a = document.getElementById('e_full'); a.focus();
    const dt = new DataTransfer(); dt.setData('text/plain', 'haut\\u000bbas');
    a.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));`);
  const full = await until(async () => {
    const f = (await storedCards(app))[0].full;
    return /bas/.test(f) ? f : null;
  }, "nothing pasted");
  assert.doesNotMatch(full, /\u000b/);
  assert.equal((await app.exec("return document.getElementById('e_full').innerText")).trim(), "haut\nbas");
});

test("deleting the selected card while a filter is on redraws the filtered list and clears the editor", async () => {
  await reset();
  await app.exec(`tessaryn.ws.beats[1].s = '[ÉCRIT]'; tessaryn.ws.beats[3].s = '[ÉCRIT]'; tessaryn.render();`);
  await app.driver.findElement(By.id("statBtn")).click();
  await app.driver.findElement(By.xpath("//div[@id='statList']/button[starts-with(normalize-space(.), 'Écrit')]")).click();
  await clickCard(app, 3);
  await app.exec(`setTimeout(() => document.querySelector('#list .card[data-i="3"] .card-del').click())`);
  for (const accept of [true, false]) {
    const box = await until(async () => {
      try {
        return await app.driver.switchTo().alert();
      } catch {
        return null;
      }
    }, "no question");
    await (accept ? box.accept() : box.dismiss());
  }
  await until(async () => (await view(app)).ids.length === 3, "not deleted");
  const v = await view(app);
  assert.deepEqual(v.ids, ["c0", "c1", "c2"]);
  assert.deepEqual(v.shown, [false, true, false], "the filter still holds");
  assert.equal(v.sel, null);
  assert.equal(await app.exec("return Boolean(document.querySelector('#editor .empty'))"), true);
  assert.equal(await app.exec("return document.getElementById('statBtn').textContent"), "Écrit ▾");
  assert.equal(await app.exec("return document.querySelector('#statList .mi.on').textContent"), "✓ Écrit1");
  await app.exec("document.querySelector('#statList .mi').click()");
});

test("cards sharing an id in an imported file each get their own; the file is left as it was", async () => {
  const file = join(app.profile.root, "roman.json");
  const text = JSON.stringify({ title: "Roman", type: "livre", cards: [{ id: "dup", t: "A" }, { id: "dup", t: "B" }, { id: "x", t: "C" }] });
  writeFileSync(file, text);
  await app.driver.findElement(By.id("imp")).sendKeys(file);
  await until(async () => (await view(app)).titles.join() === "A,B,C", "not imported");
  const ids = (await storedCards(app)).map((c) => c.id);
  assert.equal(ids[0], "dup");
  assert.equal(ids[2], "x");
  assert.equal(new Set(ids).size, 3);
  assert.match(ids[1], /^c_[0-9a-f-]{36}$/);
  assert.equal(readFileSync(file, "utf8"), text);
});
