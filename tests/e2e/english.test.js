// In English, everything the interface itself writes reads in English; the
// author's own words and the stored statuses stay as they are.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { cleanup, until } from "./harness.js";
import { By, clickCard, projectStore, start } from "./desk-helpers.js";

const FRENCH = /[éèêàâçôûùîœ]|\b(mots?|écrits?|Carte|sur|Voir|Afficher|Toutes?|enregistrée?|le|la|les|des|du|une|et|pas|ton|tes|avec|pour)\b/i;

const profiles = [];
let app;
before(async () => {
  const cards = [
    { id: "a", p: "I", t: "Ouverture élégante", s: "[ÉCRIT]", x: "Résumé à moi", full: "<div>un</div>" },
    { id: "b", p: "II", t: "Deux", s: "[À AJOUTER]", x: "", full: "<div>un deux trois</div>" },
  ];
  app = await start(profiles, { ...projectStore(cards), "qelm:lang": "en" });
});
after(async () => {
  await app?.quit();
  profiles.forEach(cleanup);
});

// Visible texts (and placeholders and titles) outside the author's words.
const interfaceTexts = (selector) =>
  app.exec(
    `const root = document.querySelector(arguments[0]);
     const out = [];
     const skip = (el) => el.closest('[data-notr], [contenteditable=true], textarea, input, select#projSel, #projTitle, .card-tag');
     const walk = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
     for (let n = walk.nextNode(); n; n = walk.nextNode()) {
       const el = n.parentElement;
       if (!el || skip(el) || !el.getClientRects().length) continue;
       if (getComputedStyle(el).visibility === 'hidden') continue;
       const t = n.nodeValue.trim();
       if (t) out.push(t);
     }
     for (const el of root.querySelectorAll('[placeholder], [title]')) {
       if (skip(el) && el.tagName !== 'INPUT' && el.tagName !== 'TEXTAREA') continue;
       if (!el.getClientRects().length) continue;
       for (const a of ['placeholder', 'title']) if (el.getAttribute(a)) out.push(el.getAttribute(a));
     }
     return out;`,
    selector,
  );

async function expectEnglish(selector, label) {
  const french = (await interfaceTexts(selector)).filter((t) => FRENCH.test(t));
  assert.deepEqual(french, [], `${label}: French left`);
}

test("the header, the timeline and the editor read in English", async () => {
  await clickCard(app, 1);
  await until(() => app.exec("return Boolean(document.getElementById('e_full'))"), "no editor");
  await expectEnglish("#top", "header");
  await expectEnglish("#timeline", "timeline");
  await expectEnglish("#editor", "editor");
  const texts = await app.exec(`return {
    gauge: document.getElementById('gaugeTxt').textContent,
    pos: document.querySelector('#editor .ed-pos').textContent,
    wc: document.getElementById('e_wc').textContent,
    badges: [...document.querySelectorAll('#list .wcx')].map((n) => n.textContent),
    sec: document.querySelector('#list .card-sec option').textContent,
    title: document.querySelector('#list .card-title').textContent,
    show: document.getElementById('secBtn').textContent }`);
  assert.deepEqual(texts, {
    gauge: "1/2 written · 50 %",
    pos: "Card 2 of 2",
    wc: "· 3 words",
    badges: ["1 word", "3 words"],
    sec: "Chapter I",
    title: "Ouverture élégante",
    show: "Show ▾",
  });
});

test("the tools panel, the dialogs and the status line read in English", async () => {
  await app.exec("document.getElementById('outilsBtn').click()");
  for (const tab of ["focus", "player", "sources", "notes"]) {
    await app.exec(`document.querySelector('.tp-tab[data-tab=${tab}]').click()`);
    await expectEnglish("#toolsPanel", `tools panel, ${tab}`);
  }
  for (const [button, dialog] of [
    ["prefsBtn", "#prefs"],
    ["helpBtn", "#helpModal"],
    ["pmNew", "#newProjModal"],
  ]) {
    await app.exec(`document.getElementById('${button}').click()`);
    await until(() => app.exec(`return document.querySelector('${dialog}').classList.contains('show')`), `${dialog} not shown`);
    await expectEnglish(dialog, dialog);
    await app.exec(`document.querySelector('${dialog}').classList.remove('show')`);
  }
  // A content edit: the flash that follows the save.
  await (await app.driver.findElement(By.id("e_t"))).sendKeys("!");
  await until(() => app.exec("return document.getElementById('save').textContent === 'saved ✓'"), "no English flash");
});

test("French counts agree in number", async () => {
  await app.exec("tessaryn.setLang('fr')");
  const badges = await app.exec("return [...document.querySelectorAll('#list .wcx')].map((n) => n.textContent)");
  assert.deepEqual(badges, ["1 mot", "3 mots"]);
  assert.equal(await app.exec("return document.getElementById('gaugeTxt').textContent"), "1/2 écrits · 50 %");
  await app.exec("tessaryn.setLang('en')");
});
