// The typed-block editor of screenplays and plays, driven from the keyboard
// and the element bar in the real app.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { cleanup, readStore, until } from "./harness.js";
import { By, Key, clickCard, start, stepsKeepAgreement, storedCards } from "./desk-helpers.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

const PROJECTS = [
  { name: "Film", file: "film.js", type: "scenario" },
  { name: "Pièce", file: "piece.js", type: "theatre" },
];
const typed = (...blocks) => blocks.map(([type, text]) => `<div class="el-${type}">${text || "<br>"}</div>`).join("");
const card = (id, full) => ({ id, p: "I", t: id, s: "[ESQUISSÉ]", x: "", full });

function storeOf(film, piece = [card("p0", "")], cur = "film.js") {
  return {
    "qelm:idx": JSON.stringify(PROJECTS),
    "qelm:cur": cur,
    "qelm:ovr:film.js": JSON.stringify(film),
    "qelm:ovr:piece.js": JSON.stringify(piece),
  };
}

const blocks = (app) =>
  app.exec(`return [...document.getElementById('e_full').childNodes].map((n) =>
    n.nodeType === 1 ? [n.getAttribute('class'), n.textContent] : ['#' + n.nodeName, n.textContent])`);
const lit = (app) => app.exec(`return [...document.querySelectorAll('#e_scriptbar .elbtn.on')].map((b) => b.dataset.el)`);
const caretBlock = (app) =>
  app.exec(`const b = tessaryn.script.currentBlock(); return b ? [...b.parentNode.children].indexOf(b) : -1`);
const focused = (app) => app.exec("return document.activeElement.id");
const keys = (app, ...k) => app.driver.actions().sendKeys(...k).perform();
const withKey = (app, mod, ...k) => app.driver.actions().keyDown(mod).sendKeys(...k).keyUp(mod).perform();

// Puts the caret at the end of block k, as the author does: a click, then End.
async function caretAtEnd(app, k) {
  await (await app.driver.findElement(By.css(`#e_full > div:nth-child(${k + 1})`))).click();
  await keys(app, Key.END);
  await until(async () => (await caretBlock(app)) === k, `caret not in block ${k}`);
}

async function switchTo(app, file) {
  await app.exec(`const s = document.getElementById('projSel'); s.value = arguments[0]; s.dispatchEvent(new Event('change'))`, file);
  await until(() => app.exec("return tessaryn.ws.PROJ_FILE === arguments[0]", file), "project not switched");
}

async function paste(app, text) {
  await app.exec(
    `const dt = new DataTransfer(); dt.setData('text/plain', arguments[0]);
     document.getElementById('e_full').dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));`,
    text,
  );
}

test("a plain cartouche opens as seeded blocks, is stored typed at the next save, and its blocks survive a restart", async () => {
  const plain = "INT. CUISINE – NUIT\nMarie entre.\nMARIE (off)\n(bas)\nTu es là ?\n\nIl sort.\nCOUPE FRANCHE :";
  const app = await start(profiles, storeOf([card("f0", plain)], [card("p0", "HAMLET. Être ou ne pas être.\n(Il sort.)")]));
  await clickCard(app, 0);
  const seeded = [
    ["el-scene", "INT. CUISINE – NUIT"],
    ["el-action", "Marie entre."],
    ["el-character", "MARIE (off)"],
    ["el-paren", "(bas)"],
    ["el-dialog", "Tu es là ?"],
    ["el-action", "Il sort."],
    ["el-transition", "COUPE FRANCHE :"],
  ];
  assert.deepEqual(await blocks(app), seeded);
  const shown = await app.exec(`const a = document.getElementById('e_full'), bar = document.getElementById('e_scriptbar');
    return { cls: a.className, font: getComputedStyle(a).fontFamily, full: tessaryn.ws.beats[0].full === a.innerHTML,
      hidden: bar.hidden, display: getComputedStyle(bar).display, wrap: getComputedStyle(bar).flexWrap,
      buttons: [...bar.querySelectorAll('.elbtn')].map((b) => [b.dataset.el, b.textContent]),
      hint: bar.querySelector('.hint').textContent, wc: document.getElementById('e_wc').textContent }`);
  assert.deepEqual(shown, {
    cls: "rte scripted is-sp",
    font: '"Courier New", monospace',
    full: true,
    hidden: false,
    display: "flex",
    wrap: "wrap",
    buttons: [
      ["scene", "Scène"],
      ["action", "Action"],
      ["character", "Perso"],
      ["dialog", "Dialogue"],
      ["paren", "Parenth."],
      ["transition", "Transition"],
    ],
    hint: "Tab = type suivant · Maj+Tab = précédent · Entrée = enchaîne",
    wc: "· 18 mots",
  });
  assert.deepEqual(await lit(app), [], "no caret, no lit button");
  // The script-mode look of each block: margins in em, side margins in % of the text's width.
  const look = await app.exec(`const a = document.getElementById('e_full');
    const ink2 = (() => { const s = document.createElement('span'); s.style.color = 'var(--ink2)'; a.append(s); const c = getComputedStyle(s).color; s.remove(); return c; })();
    const w = a.clientWidth - parseFloat(getComputedStyle(a).paddingLeft) - parseFloat(getComputedStyle(a).paddingRight);
    return [...a.children].map((d) => { const s = getComputedStyle(d), em = (v) => Math.round(parseFloat(v) / parseFloat(s.fontSize) * 100) / 100;
      return [d.className.slice(3), s.fontWeight, s.fontStyle, s.textTransform, s.textAlign, s.color === ink2,
        em(s.marginTop), em(s.marginBottom), Math.round(parseFloat(s.marginLeft) / w * 100), Math.round(parseFloat(s.marginRight) / w * 100)]; })`);
  assert.deepEqual(look, [
    ["scene", "700", "normal", "uppercase", "start", false, 0.7, 0.15, 0, 0],
    ["action", "400", "normal", "none", "start", false, 0.15, 0.15, 0, 0],
    ["character", "700", "normal", "uppercase", "center", false, 0.6, 0, 0, 0],
    ["paren", "400", "italic", "none", "center", true, 0, 0, 0, 0],
    ["dialog", "400", "normal", "none", "start", false, 0, 0, 14, 14],
    ["action", "400", "normal", "none", "start", false, 0.15, 0.15, 0, 0],
    ["transition", "700", "normal", "uppercase", "right", false, 0, 0, 0, 0],
  ]);
  // Opening writes nothing; any later save stores the typed form.
  assert.equal((await storedCards(app, "film.js"))[0].full, plain);
  await (await app.driver.findElement(By.id("e_t"))).sendKeys(" bis");
  const full = (await storedCards(app, "film.js"))[0].full;
  assert.equal(full, typed(...seeded.map(([c, t]) => [c.slice(3), t])));

  // A scene typed from scratch: Enter after the transition gives a scene heading.
  await caretAtEnd(app, 6);
  await keys(app, Key.ENTER, "INT. GARE");
  await keys(app, Key.ENTER, "La foule.");
  assert.deepEqual((await blocks(app)).slice(7), [
    ["el-scene", "INT. GARE"],
    ["el-action", "La foule."],
  ]);
  await app.screenshot("script-editor-screenplay-encre-fr");
  const before = (await storedCards(app, "film.js"))[0].full;
  assert.equal(before, await app.exec("return document.getElementById('e_full').innerHTML"));

  await app.restart();
  await clickCard(app, 0);
  assert.equal(await app.exec("return document.getElementById('e_full').innerHTML"), before);
  await caretAtEnd(app, 7);
  await until(async () => (await lit(app)).join() === "scene", "the bar follows the caret after a restart");

  // A play: its own bar, no monospace, seeded from its speaker lines.
  await switchTo(app, "piece.js");
  await clickCard(app, 0);
  assert.deepEqual(await blocks(app), [
    ["el-character", "HAMLET"],
    ["el-dialog", "Être ou ne pas être."],
    ["el-dida", "(Il sort.)"],
  ]);
  const play = await app.exec(`const a = document.getElementById('e_full');
    return [a.className, /Courier/.test(getComputedStyle(a).fontFamily),
      [...document.querySelectorAll('#e_scriptbar .elbtn')].map((b) => b.textContent)]`);
  assert.deepEqual(play, ["rte scripted", false, ["Perso", "Réplique", "Didascalie", "Action"]]);
  await app.quit();
});

test("keyboard and bar in one app: Enter, Tab, the bar's buttons, arrows, line breaks, emptied areas, stray text, pastes", async (t) => {
  const film = [
    card("enter", typed(["scene", "S"], ["action", "A"], ["character", "C"], ["dialog", "D"], ["paren", "P"], ["transition", "T"], ["action", "Bonjour"])),
    card("tab", typed(["dialog", "d"], ["transition", "t"], ["dida", "x1"], ["dida", "x2"])),
    card("bar", typed(["scene", "INT. BAR"], ["action", "Il entre."], ["dialog", "Salut"])),
    card("break", typed(["character", "PAUL"], ["dialog", "Ligne un"])),
    card("empty", typed(["scene", "INT. BAR"])),
    card("paste", typed(["character", "PAUL"], ["dialog", ""], ["action", "La foule."])),
  ];
  const piece = [card("enter", typed(["character", "C"], ["dialog", "D"], ["dida", "X"], ["action", "A"], ["scene", "S"])), card("empty", "")];
  const app = await start(profiles, storeOf(film, piece));
  const stored = async (file, i) => (await storedCards(app, file))[i].full;
  const html = () => app.exec("return document.getElementById('e_full').innerHTML");

  await t.test("Enter starts a block of the type that comes next, in both registries, and never splits a block", async () => {
    const runs = [
      ["film.js", ["action", "action", "dialog", "character", "dialog", "scene"]],
      ["piece.js", ["dialog", "character", "dialog", "action", "action"]],
    ];
    for (const [file, next] of runs) {
      await switchTo(app, file);
      await clickCard(app, 0);
      for (const [k, type] of next.entries()) {
        await caretAtEnd(app, 2 * k);
        await keys(app, Key.ENTER);
        assert.equal(await caretBlock(app), 2 * k + 1, `${file}: the caret goes to the new block`);
        await until(async () => (await lit(app)).join() === type, `${file}: ${type} lit`);
        await keys(app, "x");
        assert.deepEqual((await blocks(app))[2 * k + 1], ["el-" + type, "x"], `${file}: after block ${k}`);
      }
      assert.equal(await stored(file, 0), await html());
    }
    // Text after the caret stays in its block.
    await switchTo(app, "film.js");
    await clickCard(app, 0);
    await caretAtEnd(app, 12);
    await keys(app, Key.HOME, Key.ARROW_RIGHT, Key.ARROW_RIGHT, Key.ENTER);
    assert.deepEqual((await blocks(app)).slice(12), [
      ["el-action", "Bonjour"],
      ["el-action", ""],
    ]);
    assert.equal(await caretBlock(app), 13);
  });

  await t.test("Tab and Shift+Tab cycle the type, wrapping, from a type outside the order too; outside any block nothing moves", async () => {
    await clickCard(app, 1);
    const types = async () => (await blocks(app)).map(([c]) => c.slice(3));
    await caretAtEnd(app, 0);
    await keys(app, Key.TAB);
    assert.equal((await types())[0], "paren");
    await withKey(app, Key.SHIFT, Key.TAB);
    assert.equal((await types())[0], "dialog");
    await withKey(app, Key.SHIFT, Key.TAB);
    assert.equal((await types())[0], "character");
    assert.deepEqual(await lit(app), ["character"]);
    assert.equal(await focused(app), "e_full", "Tab never leaves the text");
    await caretAtEnd(app, 1);
    await keys(app, Key.TAB);
    assert.equal((await types())[1], "scene");
    // A stage direction is not a screenplay type: forward gives the first, backward the one before the last.
    await caretAtEnd(app, 2);
    await keys(app, Key.TAB);
    await caretAtEnd(app, 3);
    await withKey(app, Key.SHIFT, Key.TAB);
    assert.deepEqual(await types(), ["character", "scene", "scene", "paren"]);
    assert.equal(await stored("film.js", 1), await html());

    await app.exec("const a = document.getElementById('e_full'); getSelection().collapse(a, 0)");
    assert.equal(await caretBlock(app), -1);
    await keys(app, Key.TAB);
    await withKey(app, Key.SHIFT, Key.TAB);
    assert.deepEqual(await types(), ["character", "scene", "scene", "paren"]);
    assert.equal(await focused(app), "e_full");
  });

  await t.test("a click on Perso makes the caret's block a cue, keeps the caret and lights Perso; arrows move the light", async () => {
    await clickCard(app, 2);
    await caretAtEnd(app, 1);
    await until(async () => (await lit(app)).join() === "action", "action lit");
    await (await app.driver.findElement(By.css('#e_scriptbar .elbtn[data-el="character"]'))).click();
    assert.deepEqual((await blocks(app))[1], ["el-character", "Il entre."]);
    assert.equal(await focused(app), "e_full");
    assert.equal(await caretBlock(app), 1);
    assert.deepEqual(await lit(app), ["character"]);
    // Colours change with a short transition: the look is read once it has settled.
    const buttonLook = () =>
      app.exec(`const tok = (n) => { const s = document.createElement('span'); s.style.color = 'var(' + n + ')'; document.body.append(s); const c = getComputedStyle(s).color; s.remove(); return c; };
      const [lime, lime2, ink2, line2] = ['--lime', '--lime2', '--ink2', '--line2'].map(tok);
      const name = (c) => ({ [lime]: 'lime', [lime2]: 'lime2', [ink2]: 'ink2', [line2]: 'line2' })[c] || c;
      return JSON.stringify(['character', 'scene'].map((t) => { const s = getComputedStyle(document.querySelector('#e_scriptbar .elbtn[data-el="' + t + '"]'));
        return [name(s.borderTopColor), name(s.color), s.fontWeight, s.fontSize, s.padding, s.borderRadius]; }))`);
    const expected = JSON.stringify([
      ["lime2", "lime", "700", "11.5px", "4px 9px", "8px"],
      ["line2", "ink2", "500", "11.5px", "4px 9px", "8px"],
    ]);
    await until(async () => (await buttonLook()) === expected, "the lit button's look", 3000).catch(async () =>
      assert.equal(await buttonLook(), expected),
    );
    await keys(app, "!");
    assert.deepEqual((await blocks(app))[1], ["el-character", "Il entre.!"]);
    assert.equal(await stored("film.js", 2), await html());
    for (const [key, type] of [
      [Key.ARROW_UP, "scene"],
      [Key.ARROW_DOWN, "character"],
      [Key.ARROW_DOWN, "dialog"],
    ]) {
      await keys(app, key);
      await until(async () => (await lit(app)).join() === type, `${type} lit after an arrow key`);
    }
    // With the caret elsewhere, a button changes nothing and gives the text the focus.
    await (await app.driver.findElement(By.id("e_t"))).click();
    await (await app.driver.findElement(By.css('#e_scriptbar .elbtn[data-el="scene"]'))).click();
    assert.deepEqual((await blocks(app)).map(([c]) => c), ["el-scene", "el-character", "el-dialog"]);
    assert.equal(await focused(app), "e_full");
  });

  await t.test("Shift+Enter breaks the line inside the block: one paragraph, the words apart", async () => {
    await clickCard(app, 3);
    await caretAtEnd(app, 1);
    await withKey(app, Key.SHIFT, Key.ENTER);
    await keys(app, "ligne deux");
    const now = await blocks(app);
    assert.equal(now.length, 2);
    assert.equal(now[1][0], "el-dialog");
    const full = await stored("film.js", 3);
    const measured = await app.exec(
      "return [tessaryn.formatting.fmtBody(arguments[0]), tessaryn.nwords(arguments[0]), document.getElementById('e_wc').textContent]",
      full,
    );
    assert.deepEqual(measured, ['<p class="el-character">PAUL</p>\n<p class="el-dialog">Ligne un<br/>ligne deux</p>\n', 5, "· 5 mots"]);
  });

  await t.test("an emptied area gets one block of the first type back; stray text is wrapped in an action block", async () => {
    const empty = (file) =>
      app.exec(`const a = document.getElementById('e_full'); a.focus(); a.replaceChildren();
        a.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'deleteContentBackward' }))`);
    for (const [file, i, first] of [
      ["piece.js", 1, "character"],
      ["film.js", 4, "action"],
    ]) {
      await switchTo(app, file);
      await clickCard(app, i);
      await empty(file);
      assert.deepEqual(await blocks(app), [["el-" + first, ""]]);
      assert.equal(await caretBlock(app), 0);
      await keys(app, "X");
      assert.deepEqual(await blocks(app), [["el-" + first, "X"]]);
      assert.equal(await stored(file, i), `<div class="el-${first}">X</div>`);
    }
    // Text standing between blocks (dropped there, or left by the platform).
    await app.exec(`const a = document.getElementById('e_full');
      const p = document.createElement('p'); p.innerHTML = 'un <b>gras</b>';
      a.append(document.createTextNode('libre'), p); a.focus(); getSelection().collapse(a.childNodes[1], 5)`);
    await keys(app, "s");
    assert.deepEqual(await blocks(app), [
      ["el-action", "X"],
      ["el-action", "libres"],
      ["el-action", "un gras"],
    ]);
    assert.equal(await caretBlock(app), 1, "the caret stays where the author typed");
    await keys(app, "!");
    assert.deepEqual((await blocks(app))[1], ["el-action", "libres!"]);
    assert.equal(await stored("film.js", 4), typed(["action", "X"], ["action", "libres!"], ["action", "un <b>gras</b>"]));
  });

  await t.test("several pasted lines become guessed blocks; the text after the caret follows; one line stays in the block", async () => {
    await clickCard(app, 5);
    await caretAtEnd(app, 1);
    await paste(app, "INT. GARE – JOUR\r\nLa foule.\n\nMARIE\nOn y va.\n");
    assert.deepEqual(await blocks(app), [
      ["el-character", "PAUL"],
      ["el-scene", "INT. GARE – JOUR"],
      ["el-action", "La foule."],
      ["el-character", "MARIE"],
      ["el-dialog", "On y va."],
      ["el-action", "La foule."],
    ]);
    assert.equal(await caretBlock(app), 4);
    await keys(app, "!");
    assert.deepEqual((await blocks(app))[4], ["el-dialog", "On y va.!"]);
    await caretAtEnd(app, 5);
    await keys(app, Key.HOME, Key.ARROW_RIGHT, Key.ARROW_RIGHT);
    await paste(app, "un\n\ndeux");
    assert.deepEqual((await blocks(app)).slice(5), [
      ["el-action", "La"],
      ["el-action", "un"],
      ["el-action", "deux"],
      ["el-action", " foule."],
    ]);
    assert.equal(await caretBlock(app), 7);
    await paste(app, "trois\n");
    assert.deepEqual((await blocks(app)).slice(7), [
      ["el-action", "deuxtrois"],
      ["el-action", " foule."],
    ]);
    assert.equal(await stored("film.js", 5), await html());
  });

  await t.test("screenshots of a play in English in a day palette", async () => {
    await (await app.driver.findElement(By.id("prefsBtn"))).click();
    await (await app.driver.findElement(By.css("#palGrid .sw.pal-brume"))).click();
    await (await app.driver.findElement(By.css("#prefs .x"))).click();
    await app.exec("tessaryn.setLang('en')");
    await switchTo(app, "piece.js");
    await clickCard(app, 0);
    await caretAtEnd(app, 0);
    await until(async () => (await lit(app)).join() === "character");
    assert.deepEqual(
      await app.exec(`return [...document.querySelectorAll('#e_scriptbar > *')].map((b) => b.textContent)`),
      ["Character", "Line", "Stage direction", "Action", "Tab = next type · Shift+Tab = previous · Enter = next block"],
    );
    await app.screenshot("script-editor-play-brume-en");
    // The stored types never depend on the language.
    assert.match(readStore(app.profile)["qelm:ovr:piece.js"], /el-character/);
  });
  await app.quit();
});

// A long script whose blocks hold what editing writes: bold, line breaks,
// characters written as references, a validated passage, empty blocks.
function longScript(n) {
  const kinds = ["scene", "action", "character", "dialog", "paren", "dialog", "transition"];
  return Array.from({ length: n }, (_, k) => {
    const type = kinds[k % kinds.length];
    const text = [
      `INT. LIEU ${k} – NUIT`,
      `Il <b>entre</b> au numéro ${k}, l'été&nbsp;!`,
      `PERSONNAGE ${k % 9}`,
      `Tu viens&nbsp;? Oui<br>non — ${k} &amp; ${k + 1}`,
      `(<i>bas</i> ${k})`,
      k % 21 === 5 ? "" : `<span style="background-color: rgba(157, 194, 58, 0.5);">Validé ${k}</span> et reste`,
      "COUPE FRANCHE :",
    ][k % kinds.length];
    return `<div class="el-${type}">${text || "<br>"}</div>`;
  }).join("");
}

test("a long script keeps, through every kind of edit, the text and the counts a whole read gives", async (t) => {
  const app = await start(profiles, storeOf([card("long", longScript(900)), card("court", typed(["action", "Fin."]))]));
  await clickCard(app, 0);
  const ctrl = (...k) => withKey(app, Key.CONTROL, ...k);
  const selectRight = (n) => app.driver.actions().keyDown(Key.SHIFT).keyDown(Key.CONTROL).sendKeys(...Array(n).fill(Key.ARROW_RIGHT)).keyUp(Key.CONTROL).keyUp(Key.SHIFT).perform();
  const steps = [
    ["typing in the middle block", async () => {
      await caretAtEnd(app, 451);
      await keys(app, " deux mots");
    }],
    ["Enter, then typing in the new block", () => keys(app, Key.ENTER, "NOUVEAU bloc")],
    ["Tab and Shift+Tab", async () => {
      await keys(app, Key.TAB, Key.TAB);
      await withKey(app, Key.SHIFT, Key.TAB);
    }],
    ["Backspace emptying a block, then removing it", () => keys(app, ...Array(13).fill(Key.BACK_SPACE))],
    ["Backspace at a block's start joins it to the block before", async () => {
      await caretAtEnd(app, 300);
      await keys(app, Key.HOME, Key.BACK_SPACE);
    }],
    ["Delete at a block's end joins the next block to it", async () => {
      await caretAtEnd(app, 200);
      await keys(app, Key.DELETE);
    }],
    ["a line break inside a block", () => withKey(app, Key.SHIFT, Key.ENTER, "suite")],
    ["a selection across blocks typed over", async () => {
      await caretAtEnd(app, 600);
      await app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ARROW_DOWN, Key.ARROW_DOWN).keyUp(Key.SHIFT).perform();
      await keys(app, "x");
    }],
    ["bold typed in", async () => {
      await ctrl("b");
      await keys(app, " gras");
      await ctrl("b");
    }],
    // The platform's own undo and redo commands (the web view binds no key to them).
    ["undo, three times", () => app.exec("for (let k = 0; k < 3; k++) document.execCommand('undo')")],
    ["redo", () => app.exec("document.execCommand('redo')")],
    ["a passage validated, then cleared", async () => {
      await caretAtEnd(app, 100);
      await keys(app, Key.HOME);
      await selectRight(2);
      await app.exec("tessaryn.valider(true)");
      await caretAtEnd(app, 110);
      await keys(app, Key.HOME);
      await selectRight(3);
      await app.exec("tessaryn.valider(false)");
    }],
    ["a paste of one line", async () => {
      await caretAtEnd(app, 700);
      await paste(app, "collé ici");
    }],
    ["a paste of several lines", () => paste(app, "INT. GARE – JOUR\nIl attend.\nPAUL\nEnfin !")],
    ["the whole text selected and typed over", async () => {
      await ctrl("a");
      await keys(app, "Tout neuf");
    }],
  ];
  await stepsKeepAgreement(t, app, steps);
  const stored = (await storedCards(app, "film.js"))[0].full;
  assert.equal(stored, await app.exec("return tessaryn.wholeText()"));
  await app.quit();
});
