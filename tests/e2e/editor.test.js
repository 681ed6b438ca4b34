// The cartouche editor: every edit is written into the record, shown on the
// card and stored at once.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { cleanup, readStore, until } from "./harness.js";
import {
  By,
  Key,
  afterFrame,
  answerPrompt,
  cardsIn,
  clickCard,
  projectStore,
  start,
  stepsKeepAgreement,
  storedCards,
  view,
} from "./desk-helpers.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

const badge = async (app, i) => {
  await afterFrame(app);
  return app.exec(`const b = document.querySelector('#list .card[data-i="${i}"] .wcx'); return [b.textContent, b.className]`);
};
const area = (app) => app.driver.findElement(By.id("e_full"));

// Clicks into the full text and types at its very end.
async function typeAtEnd(app, ...keys) {
  await (await area(app)).click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).sendKeys(...keys).perform();
}

test("the form shows the selected card and its fields write through at every keystroke", async () => {
  const cards = cardsIn(["I", "II"]);
  Object.assign(cards[1], { t: "Départ", x: "Résumé court", s: "[À AJOUTER]", full: "<div>un deux</div>", hist: [{ ts: 1, full: "" }] });
  const app = await start(profiles, projectStore(cards));
  await clickCard(app, 1);
  const form = await app.exec(`const $ = (id) => document.getElementById(id);
    return {
      head: document.querySelector('#editor .ed-head').textContent,
      pos: document.querySelector('#editor .ed-pos').textContent,
      title: $('e_t').value, summary: $('e_x').value,
      sections: [...$('e_p').options].map((o) => [o.value, o.textContent, o.selected]),
      statuses: [...$('e_s').options].map((o) => [o.value, o.selected]),
      wc: $('e_wc').textContent, hist: $('e_histBtn').textContent,
      spell: $('e_full').spellcheck && $('e_full').getAttribute('spellcheck'),
      editable: $('e_full').isContentEditable, elBar: $('e_scriptbar').hidden,
    }`);
  assert.deepEqual(form, {
    head: "Éditer la cartouche",
    pos: "Carte n°2 sur 2",
    title: "Départ",
    summary: "Résumé court",
    sections: [
      ["I", "I", false],
      ["II", "II", true],
      ["__new__", "＋ Chapitre…", false],
    ],
    statuses: [
      ["[ÉCRIT]", false],
      ["[ESQUISSÉ]", false],
      ["[À DÉVELOPPER]", false],
      ["[À AJOUTER]", true],
    ],
    wc: "· 2 mots",
    hist: "📜 Voir l'historique (1)",
    spell: "true",
    editable: true,
    elBar: true,
  });

  // The card's title follows every keystroke; the editor is not rebuilt.
  const title = await app.driver.findElement(By.id("e_t"));
  await title.click();
  await title.sendKeys(Key.END);
  for (const [k, ch] of [..." fin"].entries()) {
    await title.sendKeys(ch);
    await afterFrame(app);
    assert.equal((await view(app)).titles[1], "Départ" + " fin".slice(0, k + 1));
  }
  assert.equal(await app.exec("return document.activeElement.id"), "e_t");

  const summary = await app.driver.findElement(By.id("e_x"));
  await summary.sendKeys(" !");
  await afterFrame(app);
  assert.equal(await app.exec(`return document.querySelector('#list .card[data-i="1"] .card-sum').textContent`), "Résumé court !");

  const status = await app.driver.findElement(By.id("e_s"));
  await app.exec(`arguments[0].value = '[ÉCRIT]'; arguments[0].dispatchEvent(new Event('change'))`, status);
  await afterFrame(app);
  const tag = await app.exec(`return document.querySelector('#list .card[data-i="1"] .card-tag').textContent`);
  assert.equal(tag, "[ÉCRIT]");
  assert.equal(await app.exec("return document.getElementById('gaugeTxt').textContent"), "1/2 écrits · 50 %");

  // A keystroke that changes no count leaves the timeline as it is (menus,
  // gauge and cards not rewritten, so not laid out again); one that changes
  // a count rewrites that card's count only.
  await typeAtEnd(app);
  const touched = async () => {
    await afterFrame(app); // the timeline takes an edit after its frame
    return app.exec("const t = __touched.splice(0); return [...new Set(t)]");
  };
  await app.exec(`globalThis.__touched = [];
    new MutationObserver((ms) => { for (const m of ms) {
      const node = m.target.nodeType === 1 ? m.target : m.target.parentElement;
      __touched.push(node.closest('.wcx') ? 'count of ' + node.closest('.card').dataset.i : node.id || node.className);
    } }).observe(document.querySelector('.timeline'), { subtree: true, childList: true, characterData: true, attributes: true });`);
  await app.driver.actions().sendKeys("s").perform();
  await until(async () => (await app.exec("return tessaryn.ws.beats[1].full")).endsWith("deuxs</div>"), "the key did not reach the card");
  assert.deepEqual(await touched(), []);
  await app.driver.actions().sendKeys(Key.BACK_SPACE, " trois").perform();
  assert.equal(await app.exec("return document.getElementById('e_wc').textContent"), "· 3 mots");
  assert.deepEqual(await touched(), ["count of 1"]);
  // A count that changed (the status set above) is in the status menu.
  await app.driver.findElement(By.id("statBtn")).click();
  assert.deepEqual(
    await app.exec("return [...document.querySelectorAll('#statList .mi')].map((n) => n.textContent)"),
    ["✓ Tout2", "Écrit1", "Esquissé1", "À développer0", "À ajouter0"],
  );
  await app.driver.findElement(By.id("statBtn")).click();
  assert.deepEqual(await badge(app, 1), ["3 mots", "wcx done"]);

  // Everything survives a restart; the store holds exactly the project's JSON.
  const before = await storedCards(app);
  // Versions are read from the disk when something reads them: here, all of them.
  const page = await app.exec("return tessaryn.ensureVersions(tessaryn.ws.beats).then(() => JSON.stringify(tessaryn.ws.beats))");
  assert.equal(JSON.stringify(before), page);
  assert.equal(readStore(app.profile)["qelm:ovr:roman.js"], page);
  await app.restart();
  await clickCard(app, 1);
  const after = await storedCards(app);
  assert.deepEqual(after, before);
  assert.deepEqual([after[1].t, after[1].x, after[1].s], ["Départ fin", "Résumé court !", "[ÉCRIT]"]);
  assert.equal(await app.exec("return document.getElementById('e_full').innerText.trim()"), "un deux trois");
  assert.deepEqual(after[1].hist, [{ ts: 1, full: "" }]);
  await app.quit();
});

test("validating three words of ten shows ✓ 3/10, and removing it brings back 10 mots", async () => {
  const cards = cardsIn(["I"]);
  cards[0].full = "un deux trois quatre cinq six sept huit neuf dix";
  const app = await start(profiles, projectStore(cards));
  await clickCard(app, 0);
  assert.deepEqual(await badge(app, 0), ["10 mots", "wcx done"]);
  // Select "deux trois quatre" with the keyboard, then press the button.
  await (await area(app)).click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.HOME).keyUp(Key.CONTROL).perform();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.ARROW_RIGHT).keyUp(Key.CONTROL).perform();
  await app.driver.actions().sendKeys(Key.ARROW_RIGHT).perform();
  const shift = app.driver.actions().keyDown(Key.SHIFT).keyDown(Key.CONTROL);
  await shift.sendKeys(Key.ARROW_RIGHT, Key.ARROW_RIGHT, Key.ARROW_RIGHT).keyUp(Key.CONTROL).keyUp(Key.SHIFT).perform();
  assert.equal((await app.exec("return getSelection().toString()")).trim(), "deux trois quatre");

  await app.driver.findElement(By.xpath("//button[.='✓ Valider la sélection']")).click();
  assert.deepEqual(await badge(app, 0), ["✓ 3/10", "wcx done"]);
  assert.equal((await app.exec("return getSelection().toString()")).trim(), "deux trois quatre", "selection kept");
  assert.equal(await app.exec("return document.activeElement.id"), "e_full");
  let full = (await storedCards(app))[0].full;
  assert.match(full, /<span style="background-color: rgba\(157, 194, 58, 0\.5\);">deux trois quatre ?<\/span>/);

  await app.driver.findElement(By.xpath("//button[.='✗ Retirer']")).click();
  assert.deepEqual(await badge(app, 0), ["10 mots", "wcx done"]);
  full = (await storedCards(app))[0].full;
  assert.doesNotMatch(full, /rgba\(157/);
  await app.quit();
});

test("plain text shows its line breaks and is stored as markup after the first keystroke; paste is plain", async () => {
  const cards = cardsIn(["I"]);
  cards[0].full = "Première ligne\nSeconde & 3 < 4 > 2\n\nAprès un blanc";
  const app = await start(profiles, projectStore(cards));
  await clickCard(app, 0);
  assert.equal(
    await app.exec("return document.getElementById('e_full').innerText"),
    "Première ligne\nSeconde & 3 < 4 > 2\n\nAprès un blanc\n",
  );
  assert.equal((await storedCards(app))[0].full, cards[0].full, "loading writes nothing");
  await typeAtEnd(app, "!");
  let full = (await storedCards(app))[0].full;
  assert.equal(full, await app.exec("return document.getElementById('e_full').innerHTML"));
  assert.equal(full, "<div>Première ligne</div><div>Seconde &amp; 3 &lt; 4 &gt; 2</div><div><br></div><div>Après un blanc!</div>");
  assert.equal(await app.exec("return document.getElementById('e_wc').textContent"), "· 12 mots");

  // A paste of formatted text brings its plain text only, replacing the selection.
  await app.exec(`const a = document.getElementById('e_full');
    const r = document.createRange(); r.selectNodeContents(a); getSelection().removeAllRanges(); getSelection().addRange(r);
    const dt = new DataTransfer();
    dt.setData('text/html', '<b style="color:red">Gras</b> <i>italique</i>');
    dt.setData('text/plain', 'Gras italique');
    a.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));`);
  full = (await storedCards(app))[0].full;
  assert.doesNotMatch(full, /<(b|i|strong|em)\b|color/);
  assert.equal(await app.exec("return document.getElementById('e_full').innerText.trim()"), "Gras italique");
  assert.deepEqual(await badge(app, 0), ["2 mots", "wcx done"]);
  await app.quit();
});

test("lines typed in the area are each a line of their own, and typed markup characters stay text", async () => {
  const app = await start(profiles, projectStore(cardsIn(["I"])));
  await clickCard(app, 0);
  assert.deepEqual(await badge(app, 0), ["à écrire", "wcx todo"]);
  assert.equal(await app.exec("return document.getElementById('e_wc').textContent"), "· à écrire");
  await (await area(app)).click();
  await (await area(app)).sendKeys("a<b & c");
  let full = (await storedCards(app))[0].full;
  assert.equal(full, "<div>a&lt;b &amp; c</div>");
  await (await area(app)).sendKeys(Key.ENTER, "fin", Key.ENTER, "là");
  full = (await storedCards(app))[0].full;
  assert.deepEqual(await badge(app, 0), ["5 mots", "wcx done"]);
  assert.match(full, /^<div>a&lt;b &amp; c<\/div><div>fin<\/div><div>là<\/div>$/);
  await app.restart();
  await clickCard(app, 0);
  assert.equal((await app.exec("return document.getElementById('e_full').innerText")).trimEnd(), "a<b & c\nfin\nlà");
  await app.quit();
});

test("the section drop-down: blanks keep the card, a new name moves it to the end, still selected", async () => {
  const app = await start(profiles, projectStore(cardsIn(["I", "I", "II", "II"])));
  await clickCard(app, 1);
  const choose = (value) =>
    app.exec(`const s = document.getElementById('e_p'); s.value = arguments[0]; s.dispatchEvent(new Event('change'))`, value);
  for (const answer of [null, "  "]) {
    await choose("__new__");
    await answerPrompt(app, answer);
    await until(async () => (await app.exec("return document.getElementById('e_p').value")) === "I", "field not back");
    assert.deepEqual((await view(app)).ids, ["c0", "c1", "c2", "c3"]);
  }
  await choose("__new__");
  await answerPrompt(app, " Épilogue ");
  await until(async () => (await view(app)).ids[3] === "c1", "not moved");
  const v = await view(app);
  assert.deepEqual([v.sel, v.sections], [3, ["I", "II", "II", "Épilogue"]]);
  assert.equal(await app.exec("return document.getElementById('e_p').value"), "Épilogue");
  assert.equal(await app.exec("return document.querySelector('#editor .ed-pos').textContent"), "Carte n°4 sur 4");

  await choose("II"); // to the top of II's block
  assert.deepEqual((await view(app)).ids, ["c0", "c1", "c2", "c3"]);
  assert.equal((await view(app)).sel, 1);
  assert.deepEqual((await storedCards(app)).map((c) => c.p), ["I", "II", "II", "II"]);
  await app.quit();
});

test("stored markup that could run script is loaded inert", async () => {
  const cards = cardsIn(["I"]);
  cards[0].full = '<div onclick="x()">Texte <img src="x" onerror="document.title=\'pris\'"><script>document.title="pris"</script>sûr</div>';
  const app = await start(profiles, projectStore(cards));
  await clickCard(app, 0);
  await until(() => app.exec("return Boolean(document.getElementById('e_full'))"), "the editor never opened");
  const s = await app.exec(`const a = document.getElementById('e_full');
    return { title: document.title, html: a.innerHTML, text: a.innerText }`);
  assert.notEqual(s.title, "pris");
  assert.equal(s.html, "<div>Texte sûr</div>");
  await app.quit();
});

test("in English the desk's fixed texts are translated after each rendering, and statuses are stored in French", async () => {
  const cards = cardsIn(["I", "I"]);
  cards[1].s = "[ÉCRIT]";
  const app = await start(profiles, { ...projectStore(cards), "qelm:lang": "en" });
  await clickCard(app, 0);
  const texts = () =>
    app.exec(`return {
      tags: [...document.querySelectorAll('#list .card-tag')].map((n) => n.textContent),
      badges: [...document.querySelectorAll('#list .wcx')].map((n) => n.textContent),
      status: [...document.querySelectorAll('#statList .mi')].map((n) => n.firstChild.textContent),
      head: document.querySelector('#editor .ed-head').textContent,
      options: [...document.getElementById('e_s').options].map((o) => [o.value, o.textContent]),
      add: document.getElementById('addCardBtn').textContent,
    }`);
  let t = await texts();
  assert.deepEqual(t.tags, ["[SKETCHED]", "[WRITTEN]"]);
  assert.deepEqual(t.badges, ["to write", "to write"]);
  assert.deepEqual(t.status, ["✓ Tout", "Written", "Sketched", "To develop", "To add"]);
  assert.equal(t.head, "Edit the card");
  assert.deepEqual(t.options[0], ["[ÉCRIT]", "[WRITTEN]"]);

  await app.exec(`const s = document.getElementById('e_s'); s.value = '[À AJOUTER]'; s.dispatchEvent(new Event('change'))`);
  t = await texts();
  assert.deepEqual(t.tags, ["[TO ADD]", "[WRITTEN]"], "the light refresh translates too");
  assert.equal((await storedCards(app))[0].s, "[À AJOUTER]");
  await app.quit();
});

// A long prose text as the area writes it, with what editing adds: bold,
// line breaks, references, validated passages, empty lines, a bare first line.
function longProse(n) {
  const lines = Array.from({ length: n }, (_, k) =>
    [
      `<div>Le long du quai ${k}, il <b>marchait</b> — l'été&nbsp;!</div>`,
      `<div>Une ligne<br>puis une autre ${k} &amp; ${k + 1}</div>`,
      "<div><br></div>",
      `<div><span style="background-color: rgba(157, 194, 58, 0.5);">Validé ${k}</span> et le reste ${k}.</div>`,
      `<div><i>italique</i> ${k}</div>`,
    ][k % 5],
  );
  return "Première ligne nue" + lines.join("");
}

test("a long text keeps, through every kind of edit, the text and the counts a whole read gives", async (t) => {
  const cards = cardsIn(["I", "I"]);
  cards[0].full = longProse(700);
  const app = await start(profiles, projectStore(cards));
  await clickCard(app, 0);
  const keys = (...k) => app.driver.actions().sendKeys(...k).perform();
  const ctrl = (...k) => app.driver.actions().keyDown(Key.CONTROL).sendKeys(...k).keyUp(Key.CONTROL).perform();
  const selectRight = (n) => app.driver.actions().keyDown(Key.SHIFT).keyDown(Key.CONTROL).sendKeys(...Array(n).fill(Key.ARROW_RIGHT)).keyUp(Key.CONTROL).keyUp(Key.SHIFT).perform();
  // The caret at the end of the area's line k.
  const caretAtEnd = async (k) => {
    await app.exec(`const line = document.getElementById('e_full').children[arguments[0]];
      line.scrollIntoView({ block: 'center' });
      getSelection().collapse(line, line.childNodes.length)`, k);
    await (await area(app)).sendKeys(Key.END);
  };
  const paste = (text) =>
    app.exec(`const dt = new DataTransfer(); dt.setData('text/plain', arguments[0]);
      document.getElementById('e_full').dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }))`, text);
  const steps = [
    ["typing in the middle line", async () => {
      await caretAtEnd(351);
      await keys(" deux mots");
    }],
    ["Enter splitting a line, then typing", async () => {
      await keys(Key.ARROW_LEFT, Key.ARROW_LEFT, Key.ENTER, "nouvelle");
    }],
    ["Backspace at a line's start joins it to the line before", async () => {
      await caretAtEnd(300);
      await keys(Key.HOME, Key.BACK_SPACE);
    }],
    ["Delete at a line's end joins the next line to it", async () => {
      await caretAtEnd(200);
      await keys(Key.DELETE);
    }],
    ["a selection across lines typed over", async () => {
      await caretAtEnd(500);
      await app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ARROW_DOWN, Key.ARROW_DOWN).keyUp(Key.SHIFT).perform();
      await keys("x");
    }],
    ["bold typed in", async () => {
      await ctrl("b");
      await keys(" gras");
      await ctrl("b");
    }],
    // The platform's own undo and redo commands (the web view binds no key to them).
    ["undo, three times", () => app.exec("for (let k = 0; k < 3; k++) document.execCommand('undo')")],
    ["redo", () => app.exec("document.execCommand('redo')")],
    ["a passage validated, then cleared", async () => {
      await caretAtEnd(100);
      await keys(Key.HOME);
      await selectRight(2);
      await app.exec("tessaryn.valider(true)");
      await caretAtEnd(103);
      await keys(Key.HOME);
      await selectRight(2);
      await app.exec("tessaryn.valider(false)");
    }],
    ["a paste of several lines", async () => {
      await caretAtEnd(600);
      await paste("collé\nsur trois\nlignes");
    }],
    ["typing on the bare first line, then Enter there", async () => {
      await app.exec("const a = document.getElementById('e_full'); a.scrollTop = 0; getSelection().collapse(a.firstChild, a.firstChild.length)");
      await keys(" encore", Key.ENTER, "après");
    }],
    ["the whole text selected and typed over", async () => {
      await ctrl("a");
      await keys("Tout neuf");
    }],
  ];
  await stepsKeepAgreement(t, app, steps);
  assert.equal((await storedCards(app))[0].full, await app.exec("return tessaryn.wholeText()"));
  await app.quit();
});
