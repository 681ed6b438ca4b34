// Preferences, the help guide and the encyclopedia search, against a local
// stand-in for the encyclopedia that answers as the real one does.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { cleanup, launch, makeProfile, openedUrls, readStore, until } from "./harness.js";

const requests = [];
const hit = (n) => ({ title: `Victor Hugo ${n}`, snippet: `<span class="searchmatch">Hugo</span> &amp; Cie, n°${n}` });
const SUMMARIES = {
  "Victor Hugo 1": { extract: "Poète <b>et</b> romancier.", content_urls: { desktop: { page: "https://fr.wikipedia.org/wiki/Victor_Hugo" } } },
  "L'Homme qui rit / roman": { extract: "" },
};

function answer(req, res) {
  const url = new URL(req.url, "http://stub");
  requests.push(req.url);
  const json = (code, value) => {
    res.writeHead(code, { "content-type": "application/json" });
    res.end(typeof value === "string" ? value : JSON.stringify(value));
  };
  if (url.pathname === "/w/api.php") {
    const q = url.searchParams.get("srsearch");
    if (q === "panne") return json(200, "<html>pas du JSON</html>");
    if (q === "rien") return json(200, { query: { search: [] } });
    if (q === "titres") return json(200, { query: { search: [{ title: "L'Homme qui rit / roman", snippet: "" }, { title: "Inconnu", snippet: "x" }] } });
    return json(200, { query: { search: [1, 2, 3, 4, 5, 6, 7, 8].map(hit) } });
  }
  const prefix = "/api/rest_v1/page/summary/";
  if (url.pathname.startsWith(prefix)) {
    const title = decodeURIComponent(req.url.slice(prefix.length));
    if (SUMMARIES[title]) return json(200, SUMMARIES[title]);
    return json(500, { error: "panne" });
  }
  json(404, {});
}

let server;
let app;
const profiles = [];
before(async () => {
  server = createServer(answer);
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  const profile = makeProfile();
  profiles.push(profile);
  mkdirSync(join(profile.config, "tessaryn"), { recursive: true });
  writeFileSync(join(profile.config, "tessaryn", "settings.ini"), `[sources]\nhost=http://127.0.0.1:${server.address().port}\n`);
  app = await launch({ profile, width: 1400, height: 900 });
  await app.exec("document.getElementById('outilsBtn').click(); document.querySelector('.tp-tab[data-tab=sources]').click()");
});
after(async () => {
  await app?.quit();
  server?.close();
  profiles.forEach(cleanup);
});

const results = () =>
  app.exec(`return [...document.querySelectorAll('#wikiRes > *')].map((n) => n.classList.contains('wiki-card')
    ? { title: n.querySelector('.wiki-title').textContent, snip: n.querySelector('.wiki-snip').textContent, ext: n.querySelector('.wiki-ext').textContent }
    : n.textContent)`);

async function searchFor(text, viaEnter = false) {
  const field = await app.driver.findElement(By.id("wikiQ"));
  await field.clear();
  await field.sendKeys(text);
  if (viaEnter) await field.sendKeys(Key.ENTER);
  else await app.driver.findElement(By.id("wikiGo")).click();
}

test("a search lists six cards with plain snippets; a card unfolds its extract and folds without asking again", async () => {
  await searchFor("Victor Hugo", true);
  const list = await until(async () => {
    const r = await results();
    return typeof r[0] === "object" ? r : null;
  }, "no results");
  assert.equal(list.length, 6);
  assert.deepEqual(list[0], { title: "Victor Hugo 1", snip: "Hugo & Cie, n°1…", ext: "" });
  assert.equal(requests.at(-1), "/w/api.php?action=query&list=search&srsearch=Victor%20Hugo&srlimit=6&format=json&origin=*");

  const card = await app.driver.findElement(By.css("#wikiRes .wiki-card"));
  await card.click();
  await until(async () => (await results())[0].ext.includes("↗"), "no extract");
  assert.equal((await results())[0].ext, "Poète <b>et</b> romancier. ↗ ouvrir", "the extract is plain text");
  const asked = requests.length;
  const before = openedUrls(app.profile).length;
  await card.findElement(By.css(".wiki-ext a")).click();
  await until(() => openedUrls(app.profile).length > before, "the article did not open");
  assert.equal(openedUrls(app.profile).at(-1), "https://fr.wikipedia.org/wiki/Victor_Hugo");
  assert.equal((await results())[0].ext, "", "the same click folds the card");
  assert.equal(requests.length, asked, "folding asks nothing");
});

test("titles are percent-encoded; missing extracts and failures say so", async () => {
  await searchFor("titres");
  await until(async () => (await results()).length === 2 && typeof (await results())[0] === "object", "no results");
  assert.equal((await results())[0].snip, "…");
  const cards = await app.driver.findElements(By.css("#wikiRes .wiki-card"));
  await cards[0].click();
  await until(async () => (await results())[0].ext.includes("↗"), "no extract");
  assert.equal(requests.at(-1), "/api/rest_v1/page/summary/L'Homme%20qui%20rit%20%2F%20roman");
  assert.equal((await results())[0].ext, "(pas d'extrait) ↗ ouvrir");
  const href = await app.exec("return document.querySelector('#wikiRes .wiki-ext a').getAttribute('href')");
  assert.match(href, /^http:\/\/127\.0\.0\.1:\d+\/wiki\/L'Homme%20qui%20rit%20%2F%20roman$/);

  await cards[1].click();
  await until(async () => (await results())[1].ext === "(extrait indisponible)", "no failure shown");
  const asked = requests.length;
  await cards[1].click(); // still folded: asks again
  await until(() => requests.length > asked, "no second request");

  await searchFor("rien");
  await until(async () => (await results())[0] === "Aucun résultat.", "no empty answer");
  await searchFor("panne");
  await until(async () => (await results())[0] === "Pas d'accès réseau (Wikipédia nécessite une connexion).", "no failure");
  const sent = requests.length;
  await searchFor("   ");
  assert.deepEqual(await results(), []);
  assert.equal(requests.length, sent, "a blank search sends nothing");
});

test("preferences: pen name stored as typed, sign-out choice marked and flashed, account rows answer", async () => {
  await app.exec("document.getElementById('prefsBtn').click()");
  const name = await app.driver.findElement(By.id("pfPseudo"));
  const marked = () => app.exec("return [...document.querySelectorAll('#pfIdle .on')].map((b) => b.textContent)");
  assert.deepEqual(await marked(), ["Jamais"], "nothing stored: Jamais");
  await name.sendKeys("  Marie Ndiaye ");
  await app.exec("return globalThis.__tessarynFlush()");
  assert.equal(readStore(app.profile)["qelm:pseudo"], "  Marie Ndiaye ");

  await app.driver.findElement(By.xpath("//div[@id='pfIdle']/button[.='10 min']")).click();
  assert.deepEqual(await marked(), ["10 min"]);
  assert.equal(await app.exec("return document.getElementById('save').textContent"), "déco auto : 10 min");
  await app.driver.findElement(By.xpath("//div[@id='pfIdle']/button[.='Jamais']")).click();
  assert.equal(await app.exec("return document.getElementById('save').textContent"), "déco auto désactivée");
  await app.exec("return globalThis.__tessarynFlush()");
  assert.equal(readStore(app.profile)["qelm:idledelay"], "0");

  for (const [id, message] of [
    ["pfPwBtn", "Connexion cloud requise pour changer le mot de passe."],
    ["pfDelete", "Connexion requise."],
  ]) {
    await app.exec(`setTimeout(() => document.getElementById('${id}').click())`);
    const box = await until(async () => {
      try {
        return await app.driver.switchTo().alert();
      } catch {
        return null;
      }
    }, "no alert");
    assert.equal(await box.getText(), message);
    await box.accept();
  }
  assert.equal(await app.exec("return document.getElementById('pfNews').disabled"), true, "no service to subscribe to");
  await app.exec("document.querySelector('#prefs .x').click()");
});

test("the help follows a language switch while open; the search stays on the French edition", async () => {
  await app.exec("document.getElementById('helpBtn').click()");
  const headings = () => app.exec("return [...document.querySelectorAll('#helpBody h4')].map((h) => h.textContent)");
  assert.equal((await headings()).length, 9);
  assert.equal((await headings())[0], "Le principe");
  await app.exec("tessaryn.setLang('en')");
  assert.deepEqual((await headings()).slice(0, 3), ["The idea", "Create & organise", "Writing"]);
  assert.equal(await app.exec("return document.querySelector('#helpModal h2').textContent"), "❔ Help — getting started");
  await app.screenshot("help-en");
  await app.exec("document.querySelector('#helpModal .x').click()");
  await searchFor("Victor Hugo");
  await until(async () => typeof (await results())[0] === "object", "no results");
  assert.match(requests.at(-1), /^\/w\/api\.php\?/);
  assert.equal(await app.exec("return document.getElementById('wikiQ').placeholder"), "Search…");
  await app.exec("tessaryn.setLang('fr')");
  assert.equal((await headings())[0], "Le principe");
});
