// A timeline too long to lay out at once: its list holds the cards near the
// screen only, and everything the author does reaches the far ones.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { cleanup, until } from "./harness.js";
import { By, Key, afterFrame, cardsIn, clickCard, ctrl, projectStore, start, storedCards } from "./desk-helpers.js";

const COUNT = 400; // sections I to IV, 100 cards each
const profiles = [];
let app;
before(async () => {
  const sections = Array.from({ length: COUNT }, (_, k) => ["I", "II", "III", "IV"][Math.floor(k / 100)]);
  const cards = cardsIn(sections, { x: "Résumé" });
  cards.forEach((c, k) => (c.s = k % 4 === 0 ? "[ÉCRIT]" : "[ESQUISSÉ]"));
  app = await start(profiles, projectStore(cards));
});
after(async () => {
  await app?.quit();
  profiles.forEach(cleanup);
});

// What the list holds: its cards, the one(s) selected, and whether card i
// is in it, inside the list's visible box, with its texts.
const look = (i) =>
  app.exec(
    `const list = document.getElementById('list');
     const node = list.querySelector('.card[data-i="' + arguments[0] + '"]');
     const box = list.getBoundingClientRect(), r = node?.getBoundingClientRect();
     return {
       cards: list.querySelectorAll('.card').length,
       first: list.querySelector('.card')?.dataset.i ?? null,
       selected: [...list.querySelectorAll('.card.sel')].map((n) => n.dataset.i),
       inView: Boolean(r) && r.top >= box.top - 1 && r.bottom <= box.bottom + 1 && r.height > 0,
       num: node?.querySelector('.card-num')?.textContent ?? null,
       title: node?.querySelector('.card-title')?.textContent ?? null,
       badge: node?.querySelector('.wcx')?.textContent ?? null,
       editor: document.getElementById('e_t')?.value ?? null,
       scroll: [list.scrollTop, list.scrollHeight],
     };`,
    i,
  );

// Waits for the list to settle after a smooth scroll.
const settled = (i) => until(async () => (await look(i)).inView, `card ${i} not brought into view`, 10000);

// The engine's own drag events (WebKit's driver does not play HTML drag and drop).
const drag = (from, to) =>
  app.exec(
    `const node = (i) => document.querySelector('#list .card[data-i="' + i + '"]');
     const dt = new DataTransfer();
     const fire = (n, type) => n.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
     const source = node(arguments[0]), target = node(arguments[1]);
     fire(source, 'dragstart'); fire(target, 'dragover'); fire(target, 'drop'); fire(source, 'dragend');`,
    from,
    to,
  );

test("only the cards near the screen are in the list; the list scrolls the whole project and a far card opens", async () => {
  let v = await look(0);
  assert.ok(v.cards > 5 && v.cards < COUNT / 4, `${v.cards} of ${COUNT} cards in the list`);
  assert.deepEqual([v.num, v.title, v.inView], ["1", "T0", true]);
  const [, height] = v.scroll;
  assert.ok(height > COUNT * 50, `the list scrolls as far as all its cards (${height} px)`);

  await app.exec("const l = document.getElementById('list'); l.scrollTop = l.scrollHeight");
  await until(async () => (await look(COUNT - 1)).inView, "the last card did not come once scrolled to");
  v = await look(COUNT - 1);
  assert.deepEqual([v.num, v.title], [String(COUNT), `T${COUNT - 1}`]);
  assert.equal((await look(0)).title, null, "the first card left the list");
  await clickCard(app, COUNT - 1);
  v = await look(COUNT - 1);
  assert.deepEqual([v.selected, v.editor, v.num], [[String(COUNT - 1)], `T${COUNT - 1}`, String(COUNT)]);

  // Typed text is counted on its card only once the frame is shown.
  await app.driver.findElement(By.id("e_full")).sendKeys("trois mots ici");
  await afterFrame(app);
  await until(async () => (await look(COUNT - 1)).badge === "3 mots", "the badge did not follow the text");

  // Tab goes from card to card past the end of what the list held.
  await app.exec("document.getElementById('list').scrollTop = 0");
  await until(async () => (await look(0)).inView, "not back at the top");
  const held = (await look(0)).cards;
  await app.exec(`document.querySelector('#list .card[data-i="0"]').focus()`);
  const focused = () => app.exec("const a = document.activeElement; return a.matches('#list .card') ? Number(a.dataset.i) : -1");
  let reached = 0;
  for (let k = 0; k < 4 * (held + 5) && reached < held + 5; k++) {
    await app.driver.actions().sendKeys(Key.TAB).perform();
    const at = await focused();
    if (at >= 0) {
      assert.equal(at, reached + 1, "Tab reached the next card");
      reached = at;
    }
  }
  assert.equal(reached, held + 5);
  await app.driver.actions().sendKeys(Key.ENTER).perform();
  await until(async () => (await look(reached)).editor === `T${reached}`, "Enter did not open the card");
  assert.deepEqual((await look(reached)).selected, [String(reached)]);
});

test("moves from the keyboard reach far places, which are brought into view and built", async () => {
  await app.exec("document.getElementById('list').scrollTop = 0");
  await until(async () => (await look(0)).inView, "not back at the top");
  await clickCard(app, 5); // T5, in I
  await ctrl(app, Key.ARROW_RIGHT); // to the top of II's block, 95 cards down
  await settled(99);
  let v = await look(99);
  assert.deepEqual([v.title, v.num, v.selected, v.editor], ["T5", "100", ["99"], "T5"]);
  // The cards it passed kept their texts, with their new numbers.
  assert.deepEqual([(await look(98)).title, (await look(98)).num], ["T99", "99"]);

  await ctrl(app, Key.ARROW_DOWN);
  v = await look(100);
  assert.deepEqual([v.title, v.selected], ["T5", ["100"]]);
  const stored = await storedCards(app);
  assert.deepEqual(
    stored.slice(98, 102).map((c) => [c.id, c.p]),
    [["c99", "I"], ["c100", "II"], ["c5", "II"], ["c101", "II"]],
  );
});

test("a filter then a selection and a drop of cards built late, on a large timeline", async () => {
  await app.driver.findElement(By.id("statBtn")).click();
  await app.driver.findElement(By.css("#statList .mi:nth-child(2)")).click(); // Écrit
  const shown = () =>
    app.exec("return [...document.querySelectorAll('#list .card')].filter((n) => getComputedStyle(n).display !== 'none').map((n) => n.dataset.i)");
  const written = await app.exec("return tessaryn.ws.beats.flatMap((c, i) => (c.s === '[ÉCRIT]' ? [String(i)] : []))");
  assert.equal(written.length, COUNT / 4);
  const first = await shown();
  assert.ok(first.length > 3, "the filtered list shows cards");
  const start = written.indexOf(first[0]);
  assert.deepEqual(first, written.slice(start, start + first.length), "written cards, in order, none between");

  // The filtered list scrolled to its end: its last cards are built and open.
  await app.exec("const l = document.getElementById('list'); l.scrollTop = l.scrollHeight");
  const last = Number(written.at(-1));
  await until(async () => (await look(last)).inView && (await look(last)).title !== null, "the filtered list's end not built");
  await clickCard(app, last);
  assert.equal((await look(last)).editor, await app.exec(`return tessaryn.ws.beats[${last}].t`));

  // A late card dropped onto another late card lands just before it.
  const [from, onto] = [Number(written.at(-1)), Number(written.at(-3))];
  const ids = await app.exec("return tessaryn.ws.beats.map((c) => c.id)");
  await drag(from, onto);
  const expected = ids.filter((id) => id !== ids[from]);
  expected.splice(onto, 0, ids[from]);
  await until(async () => (await look(onto)).selected[0] === String(onto), "the dropped card is not selected");
  assert.deepEqual(await app.exec("return tessaryn.ws.beats.map((c) => c.id)"), expected);
  assert.equal((await look(onto)).title, await app.exec(`return tessaryn.ws.beats[${onto}].t`));
  assert.deepEqual((await storedCards(app)).map((c) => c.id), expected);

  await app.driver.findElement(By.id("statBtn")).click();
  await app.driver.findElement(By.css("#statList .mi:nth-child(1)")).click(); // Tout
  await afterFrame(app);
  const all = (await shown()).map(Number);
  assert.deepEqual(all, Array.from({ length: all.length }, (_, k) => all[0] + k), "every card again, in a row");
});
