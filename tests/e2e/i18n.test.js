// The interface in French or English: the language at start, the sweep of
// displayed texts, the language button, and stored values left in French.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { EN } from "../../ui/toolkit/i18n-en.js";
import { cleanup, launch, readStore } from "./harness.js";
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

const look = (app) =>
  app.exec(`return {
    lang: document.documentElement.lang,
    button: document.getElementById('langBtn').textContent.trim(),
    menu: document.getElementById('projMenuBtn').textContent.trim(),
    titles: [...document.querySelectorAll('#list .card .card-title')].map((n) => n.textContent),
  }`);

test("the language at start: stored choice, else the user agent's, else French", async () => {
  const cases = [
    // [locale of the app, stored qelm:lang, expected]
    ["en_GB.UTF-8", undefined, "en"],
    ["de_DE.UTF-8", undefined, "fr"],
    ["en_GB.UTF-8", "de", "en"],
    ["de_DE.UTF-8", "en", "en"],
    ["en_GB.UTF-8", "fr", "fr"],
  ];
  for (const [locale, storedLang, expected] of cases) {
    const app = await launch({ lang: locale, store: storedLang ? { "qelm:lang": storedLang } : undefined });
    profiles.push(app.profile);
    const label = `${locale} with ${storedLang}`;
    const l = await look(app);
    assert.equal(l.lang, expected, label);
    assert.equal(l.button, expected === "en" ? "FR" : "EN", label);
    assert.equal(l.menu, expected === "en" ? "Project ▾" : "Projet ▾", label);
    if (expected === "en" && !storedLang) {
      // The header shows "New project"; the file still carries the project's own name.
      assert.equal(await app.exec("return document.getElementById('projTitle').textContent"), "New project");
      await menu(app, "pmExpJson");
      const [name] = await awaitDownloads(app.profile, 1);
      assert.equal(name, "nouveau-projet.json");
      assert.equal(JSON.parse(downloaded(app.profile, name)).title, "Nouveau projet");
    }
    await app.quit();
    assert.equal(readStore(app.profile)["qelm:lang"], storedLang, "nothing stored at start");
  }
});

test("in English, displayed texts are translated, stored values and the author's fields are not", async () => {
  const cards = [card("c0", "Progression", { s: "[ESQUISSÉ]" }), card("c1", "Progress"), card("c2", "Aide toi")];
  const app = await start(profiles, workspace([{ name: "Roman", file: "roman.js", type: "livre", cards }]), {
    lang: "en_GB.UTF-8",
  });
  let l = await look(app);
  assert.deepEqual(l.titles, ["Progression", "Progress", "Aide toi"], "the author's titles are never translated");

  // No fixed French text left on the page, in text, placeholder or hover text.
  const left = await app.exec(
    `const keys = new Set(arguments[0]);
     const found = [];
     const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
     for (let n = walker.nextNode(); n; n = walker.nextNode()) {
       const host = n.parentElement;
       if (host.closest('script, style, textarea, input, [contenteditable], [data-notr]')) continue;
       if (keys.has(n.nodeValue.trim())) found.push(n.nodeValue.trim());
     }
     for (const a of ['placeholder', 'title'])
       for (const e of document.querySelectorAll('[' + a + ']')) if (keys.has(e.getAttribute(a).trim())) found.push(a + ': ' + e.getAttribute(a));
     return found;`,
    EN.filter(([fr, en]) => fr !== en).map(([fr]) => fr),
  );
  assert.deepEqual(left, []);
  const hover = await app.exec("return ['outilsBtn', 'projSel', 'langBtn'].map((id) => document.getElementById(id).title)");
  assert.deepEqual(hover, ["Toolbox", "Switch project", "Language / Langue"]);

  // The sweep's rules, on a region built for the purpose.
  const swept = await app.exec(`
    const region = document.createElement('div');
    region.title = 'Aide';
    region.innerHTML = '<span title="  Aide  ">  Aide\\n</span><em>Aide</em> toi<input placeholder=" Titre "><textarea>Aide</textarea>' +
      '<div contenteditable="true"><p>Aide</p></div><select><option>Tout</option><option value="Écrit">Écrit</option></select>';
    document.body.append(region);
    tessaryn.applyLang(region);
    const out = {
      own: region.title,
      span: region.querySelector('span').firstChild.nodeValue,
      spanTitle: region.querySelector('span').title,
      em: region.querySelector('em').textContent,
      placeholder: region.querySelector('input').placeholder,
      textarea: region.querySelector('textarea').value,
      editable: region.querySelector('[contenteditable] p').textContent,
      options: [...region.querySelectorAll('option')].map((o) => [o.textContent, o.value]),
    };
    region.remove();
    return out;`);
  assert.deepEqual(swept, {
    own: "Aide",
    span: "  Help\n",
    spanTitle: "Help",
    em: "Help",
    placeholder: "Title",
    textarea: "Aide",
    editable: "Aide",
    options: [
      ["All", "All"],
      ["Written", "Écrit"],
    ],
  });

  // A status chosen in English is stored in French.
  await app.driver.findElement(By.css('#list .card[data-i="0"] .card-head')).click();
  const status = await app.driver.findElement(By.id("e_s"));
  assert.deepEqual(
    await app.exec("return [...document.getElementById('e_s').options].map((o) => o.textContent)"),
    ["[WRITTEN]", "[SKETCHED]", "[TO DEVELOP]", "[TO ADD]"],
  );
  await status.findElement(By.css("option[value='[ÉCRIT]']")).click();
  await flashIs(app, "saved ✓");
  assert.equal(JSON.parse((await stored(app))["qelm:ovr:roman.js"])[0].s, "[ÉCRIT]");
  assert.equal((await state(app)).beats[0].t, "Progression", "the title is never translated");

  // Messages pass through the dictionary; one holding a title keeps the title as written.
  await app.exec("document.activeElement?.blur()");
  const del = await app.driver.findElement(By.css('#list .card[data-i="2"]'));
  await app.driver.actions().move({ x: 1, y: 1 }).move({ origin: del }).perform();
  await del.findElement(By.css(".card-del")).click();
  assert.match(await answerBox(app, true), /^Delete « Aide toi » for good\?/);
  assert.equal(await answerBox(app, false), "Export the whole project as .json before the deletion? (safety recommended)");
  await flashIs(app, "card deleted");

  // Back to French with the button: every text equal to a translation returns to its key.
  await app.driver.findElement(By.id("langBtn")).click();
  l = await look(app);
  assert.deepEqual([l.lang, l.button, l.menu], ["fr", "EN", "Projet ▾"]);
  assert.deepEqual(l.titles, ["Progression", "Progress"], "the author's titles stay as written in both languages");
  assert.equal((await stored(app))["qelm:lang"], "fr");
  await app.screenshot("i18n-french");

  await app.driver.findElement(By.id("langBtn")).click();
  assert.equal((await look(app)).lang, "en");
  await app.screenshot("i18n-english");
  assert.equal((await stored(app))["qelm:lang"], "en");
  await app.quit();
});
