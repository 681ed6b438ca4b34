// The timeline: order, sections, filters and the gauge, as an author uses them.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { cleanup, until } from "./harness.js";
import { By, Key, answerPrompt, card, cardsIn, clickCard, ctrl, projectStore, start, storedCards, view } from "./desk-helpers.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

// WebKit's driver does not carry its pointer actions into HTML drag and
// drop, so the drag is played as the engine's own drag events.
const dragStep = (app, step, i) =>
  app.exec(
    `const [step, i] = arguments;
    const node = document.querySelector('#list .card[data-i="' + i + '"]');
    globalThis.__dt ??= new DataTransfer();
    const ev = new DragEvent(step, { bubbles: true, cancelable: true, dataTransfer: globalThis.__dt });
    node.dispatchEvent(ev);
    if (step === 'dragend') delete globalThis.__dt;
    const card = (k) => document.querySelector('#list .card[data-i="' + k + '"]');
    return { prevented: ev.defaultPrevented,
      faded: [...document.querySelectorAll('#list .card')].map((n) => getComputedStyle(n).opacity),
      lines: [...document.querySelectorAll('#list .card.dropline')].map((n) => n.dataset.i) };`,
    step,
    i,
  );

test("dragging a card drops it just before the target and selects it", async () => {
  const app = await start(profiles, projectStore(cardsIn(["I", "I", "I", "I", "I"])));
  const dragOnto = async (from, to) => {
    const s = await dragStep(app, "dragstart", from);
    assert.equal(s.faded[from], "0.35");
    assert.deepEqual((await dragStep(app, "dragover", to)).lines, [String(to)]);
    await dragStep(app, "drop", to);
    await dragStep(app, "dragend", from);
  };
  await dragOnto(1, 4); // card 2 onto card 5
  let v = await view(app);
  assert.deepEqual(v.ids, ["c0", "c2", "c3", "c1", "c4"]);
  assert.equal(v.sel, 3);
  assert.deepEqual(v.selected, [false, false, false, true, false]);
  assert.equal(await app.exec("return document.querySelectorAll('#list .dragging, #list .dropline').length"), 0);

  await dragOnto(4, 1); // card 5 onto card 2
  v = await view(app);
  assert.deepEqual(v.ids, ["c0", "c4", "c2", "c3", "c1"]);
  assert.equal(v.sel, 1);
  assert.deepEqual((await storedCards(app)).map((c) => c.id), v.ids);

  // A drop onto the dragged card itself, or a drag that ends without a
  // drop, changes nothing and leaves no trace.
  await dragStep(app, "dragstart", 2);
  await dragStep(app, "dragover", 3);
  await dragStep(app, "dragleave", 3);
  await dragStep(app, "drop", 2);
  const end = await dragStep(app, "dragend", 2);
  assert.deepEqual([end.lines, end.faded.every((o) => o === "1")], [[], true]);
  // A drop that does not end a card drag is ignored.
  assert.equal((await dragStep(app, "drop", 0)).prevented, false);
  assert.deepEqual((await view(app)).ids, v.ids);
  await app.quit();
});

test("Ctrl+arrows move the selected card, silently stopping at both ends", async () => {
  const app = await start(profiles, projectStore(cardsIn(["I", "I", "I"])));
  await clickCard(app, 0);
  await until(async () => (await view(app)).flash === "", "start-up flash still showing", 3000);
  await ctrl(app, Key.ARROW_UP);
  let v = await view(app);
  assert.deepEqual([v.ids, v.sel, v.flash], [["c0", "c1", "c2"], 0, ""]);

  await ctrl(app, Key.ARROW_DOWN);
  await ctrl(app, Key.ARROW_DOWN);
  v = await view(app);
  assert.deepEqual([v.ids, v.sel], [["c1", "c2", "c0"], 2]);
  await until(async () => (await view(app)).flash === "", "save flash still showing", 3000);
  await ctrl(app, Key.ARROW_DOWN);
  v = await view(app);
  assert.deepEqual([v.ids, v.sel, v.flash], [["c1", "c2", "c0"], 2, ""]);

  // In the title field: ↑ moves the card, ← and → stay with the caret.
  const title = await app.driver.findElement(By.id("e_t"));
  await title.click();
  await ctrl(app, Key.ARROW_LEFT);
  await ctrl(app, Key.ARROW_UP);
  v = await view(app);
  assert.deepEqual([v.ids, v.sel], [["c1", "c0", "c2"], 1]);
  assert.deepEqual((await storedCards(app)).map((c) => c.id), ["c1", "c0", "c2"]);
  await app.quit();
});

test("section shifts land at the top of the neighbouring block, and stop at the edge", async () => {
  // I, II, I, III, II, III: blocks are not contiguous.
  const app = await start(profiles, projectStore(cardsIn(["I", "II", "I", "III", "II", "III"])));
  await clickCard(app, 4); // c4, in II
  await ctrl(app, Key.ARROW_RIGHT);
  let v = await view(app);
  assert.deepEqual(v.ids, ["c0", "c1", "c2", "c4", "c3", "c5"], "top of III's block");
  assert.deepEqual([v.sel, v.sections[3]], [3, "III"]);

  await ctrl(app, Key.ARROW_LEFT); // back to II, at its top
  v = await view(app);
  assert.deepEqual(v.ids, ["c0", "c4", "c1", "c2", "c3", "c5"]);
  await ctrl(app, Key.ARROW_LEFT); // to I, at its top (before c0), not its bottom
  v = await view(app);
  assert.deepEqual(v.ids, ["c4", "c0", "c1", "c2", "c3", "c5"]);
  assert.deepEqual([v.sel, v.sections[0]], [0, "I"]);

  await until(async () => (await view(app)).flash === "", "save flash still showing", 3000);
  await ctrl(app, Key.ARROW_LEFT);
  v = await view(app);
  assert.equal(v.flash, "bord de sections");
  assert.deepEqual(v.ids, ["c4", "c0", "c1", "c2", "c3", "c5"]);
  assert.deepEqual(
    (await storedCards(app)).map((c) => [c.id, c.p]),
    [["c4", "I"], ["c0", "I"], ["c1", "II"], ["c2", "I"], ["c3", "III"], ["c5", "III"]],
  );
  await app.quit();
});

test("a card's section droplist: the new-section prompt and a move that keeps another selection", async () => {
  const app = await start(profiles, projectStore(cardsIn(["I", "II", "I", "III"])));
  await clickCard(app, 2); // c2 selected
  const choose = async (i, value) => {
    const select = await (await card(app, i)).findElement(By.css(".card-sec"));
    await app.exec(`arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event('change', { bubbles: true }))`, select, value);
  };
  const droplist = (i) => app.exec(`return document.querySelector('#list .card[data-i="${i}"] .card-sec').value`);
  const labels = (i) =>
    app.exec(`return [...document.querySelectorAll('#list .card[data-i="${i}"] .card-sec option')].map((o) => [o.value, o.textContent])`);
  assert.deepEqual(await labels(0), [
    ["I", "Chapitre I"],
    ["II", "Chapitre II"],
    ["III", "Chapitre III"],
    ["__new__", "＋ Chapitre…"],
  ]);

  for (const answer of [null, "   "]) {
    await choose(3, "__new__");
    await answerPrompt(app, answer);
    await until(async () => (await droplist(3)) === "III", `droplist not back for ${answer}`);
    assert.deepEqual((await view(app)).ids, ["c0", "c1", "c2", "c3"]);
  }

  // An existing name joins that section at its top; c2 stays selected.
  await choose(3, "__new__");
  await answerPrompt(app, "II");
  await until(async () => (await view(app)).ids[1] === "c3", "not moved into II");
  let v = await view(app);
  assert.deepEqual(v.ids, ["c0", "c3", "c1", "c2"]);
  assert.deepEqual([v.sel, v.selected[3]], [3, true], "c2 still selected, at its new place");

  // A name that differs only in case is a new section, appended at the end.
  await choose(0, "__new__");
  await answerPrompt(app, " ii ");
  await until(async () => (await view(app)).ids[3] === "c0", "not appended");
  v = await view(app);
  assert.deepEqual([v.ids, v.sections], [["c3", "c1", "c2", "c0"], ["II", "II", "I", "ii"]]);
  assert.equal(v.sel, 2);

  // A plain choice from the list, and the vanished section III is gone everywhere.
  await choose(1, "I");
  v = await view(app);
  assert.deepEqual(v.ids, ["c3", "c1", "c2", "c0"]);
  assert.deepEqual(v.sections, ["II", "I", "I", "ii"]);
  assert.equal(v.sel, 2);
  assert.deepEqual((await labels(0)).map((o) => o[0]), ["II", "I", "ii", "__new__"]);
  assert.deepEqual((await storedCards(app)).map((c) => c.p), ["II", "I", "I", "ii"]);
  await app.quit();
});

const menu = (app, id) =>
  app.exec(`return {
    button: document.getElementById('${id}Btn').textContent,
    on: document.getElementById('${id}Btn').classList.contains('on'),
    items: [...document.querySelectorAll('#${id}List .mi')].map((m) => [m.firstChild.textContent, m.querySelector('.count').textContent, m.classList.contains('on')]),
  }`);

async function pick(app, id, label) {
  await app.driver.findElement(By.id(id + "Btn")).click();
  const items = await app.driver.findElements(By.css(`#${id}List .mi`));
  for (const item of items) {
    if ((await app.exec("return arguments[0].firstChild.textContent", item)).replace(/^✓ /, "") === label) {
      await item.click();
      return;
    }
  }
  throw new Error("no menu entry " + label);
}

test("status and section filters combine, count regardless of each other and fall back", async () => {
  const cards = cardsIn(["I", "I", "II", "II", "III", "I", "II", "I"]);
  const statuses = ["[ÉCRIT]", "[ESQUISSÉ]", "[ÉCRIT]", "[À AJOUTER]", "[ÉCRIT]", "brouillon", "[ESQUISSÉ]", "[À DÉVELOPPER]"];
  cards.forEach((c, k) => (c.s = statuses[k]));
  const app = await start(profiles, projectStore(cards));

  assert.equal(await app.exec("return document.getElementById('gaugeTxt').textContent"), "3/8 écrits · 38 %");
  assert.deepEqual((await menu(app, "stat")).items, [
    ["✓ Tout", "8", true],
    ["Écrit", "3", false],
    ["Esquissé", "2", false],
    ["À développer", "1", false],
    ["À ajouter", "1", false],
  ]);

  await pick(app, "stat", "Écrit");
  let m = await menu(app, "stat");
  assert.deepEqual([m.button, m.on, m.items[1]], ["Écrit ▾", true, ["✓ Écrit", "3", true]]);
  assert.equal(await app.exec("return document.querySelector('#statMenu').classList.contains('open')"), false);
  assert.deepEqual((await view(app)).shown, [true, false, true, false, true, false, false, false]);

  await pick(app, "sec", "Chapitre II");
  m = await menu(app, "sec");
  assert.deepEqual([m.button, m.on], ["Chapitre II ▾", true]);
  assert.deepEqual(m.items, [
    ["Toutes", "8", false],
    ["Chapitre I", "4", false],
    ["✓ Chapitre II", "3", true],
    ["Chapitre III", "1", false],
  ]);
  assert.deepEqual((await view(app)).shown, [false, false, true, false, false, false, false, false]);
  assert.deepEqual((await menu(app, "stat")).items[1], ["✓ Écrit", "3", true], "counts ignore the section filter");

  // A hidden card stays selected and open in the editor.
  await clickCard(app, 2);
  await pick(app, "stat", "Esquissé");
  let v = await view(app);
  assert.deepEqual(v.shown, [false, false, false, false, false, false, true, false]);
  assert.equal(v.sel, 2);
  assert.equal(await app.exec("return document.getElementById('e_t').value"), "T2");

  // Moving the only card of III away removes III; a filter on it falls back.
  await pick(app, "sec", "Chapitre III");
  await pick(app, "stat", "Tout");
  await clickCard(app, 4);
  await ctrl(app, Key.ARROW_LEFT);
  m = await menu(app, "sec");
  assert.deepEqual([m.button, m.on], ["Afficher ▾", false]);
  assert.deepEqual(m.items.map((i) => i[0]), ["✓ Toutes", "Chapitre I", "Chapitre II"]);
  assert.ok((await view(app)).shown.every(Boolean));
  await app.quit();
});

test("the gauge rounds halves up and an unknown status takes the --dev colour", async () => {
  const cards = cardsIn(["I", "I", "I", "I", "I", "I", "I", "I"]);
  cards[0].s = "[ÉCRIT]";
  cards[1].s = "[écrit]";
  const app = await start(profiles, projectStore(cards));
  const look = await app.exec(`
    const css = getComputedStyle(document.body);
    const token = (t) => { const d = document.createElement('div'); d.style.color = css.getPropertyValue(t); document.body.append(d); const c = getComputedStyle(d).color; d.remove(); return c; };
    const cards = document.querySelectorAll('#list .card');
    return {
      text: document.getElementById('gaugeTxt').textContent,
      width: document.getElementById('gaugeFill').style.width,
      unknown: getComputedStyle(cards[1]).borderLeftColor,
      unknownTag: getComputedStyle(cards[1].querySelector('.card-tag')).backgroundColor,
      written: getComputedStyle(cards[0]).borderLeftColor,
      dev: token('--dev'), ecrit: token('--ecrit'),
    }`);
  assert.equal(look.text, "1/8 écrits · 13 %");
  assert.equal(look.width, "13%");
  assert.equal(look.unknown, look.dev);
  assert.equal(look.unknownTag, look.dev);
  assert.equal(look.written, look.ecrit);
  await app.quit();
});

test("adding cards: into an empty project, after the selection, and at the end without one", async () => {
  const app = await start(profiles, projectStore(cardsIn(["II", "III"])));
  await app.driver.findElement(By.id("addCardBtn")).click();
  let v = await view(app);
  assert.deepEqual([v.sections, v.sel, v.titles[2]], [["II", "III", "II"], 2, "Nouvelle cartouche"], "end, first section");

  await clickCard(app, 0);
  await app.driver.findElement(By.id("addCardBtn")).click();
  v = await view(app);
  assert.deepEqual([v.sections, v.sel], [["II", "II", "III", "II"], 1]);
  const stored = await storedCards(app);
  assert.deepEqual(Object.keys(stored[1]), ["id", "p", "t", "r", "s", "x", "full"]);
  assert.match(stored[1].id, /^c_[0-9a-f-]{36}$/);
  assert.deepEqual([stored[1].t, stored[1].s, stored[1].full], ["Nouvelle cartouche", "[À DÉVELOPPER]", ""]);
  assert.equal(await app.exec("return document.querySelector('#editor .ed-pos').textContent"), "Carte n°2 sur 4");
  await app.quit();
});

test("an empty project shows no card, section I with no card and an empty gauge", async () => {
  const app = await start(profiles, projectStore([]), {});
  // An empty stored list loads one new card; remove it to reach the empty timeline.
  await app.exec("tessaryn.ws.beats.length = 0; tessaryn.render(); tessaryn.editor();");
  await app.driver.findElement(By.id("secBtn")).click();
  assert.deepEqual((await menu(app, "sec")).items, [
    ["✓ Toutes", "0", true],
    ["Chapitre I", "0", false],
  ]);
  assert.equal(await app.exec("return document.getElementById('gaugeTxt').textContent"), "0/0 écrits · 0 %");
  assert.equal(
    await app.exec("return document.querySelector('#editor .empty').innerText"),
    "Clique une cartouche pour l'éditer,\nou attrape-la par ⠿ pour la déplacer.",
  );
  await app.driver.findElement(By.id("addCardBtn")).click();
  const v = await view(app);
  assert.deepEqual([v.sections, v.sel, v.titles], [["I"], 0, ["Nouvelle cartouche"]]);
  await app.quit();
});
