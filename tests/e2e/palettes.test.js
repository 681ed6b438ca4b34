// Palettes: the stored choice, the start-up rule and the swatch grid.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { By } from "selenium-webdriver";
import { cleanup, launch, readStore, until } from "./harness.js";

const profiles = [];
const apps = [];
after(async () => {
  await Promise.all(apps.map((app) => app.quit()));
  profiles.forEach(cleanup);
});
async function start(options = {}) {
  const app = await launch({ width: 1280, height: 820, ...options });
  profiles.push(app.profile);
  apps.push(app);
  return app;
}

const look = (app) =>
  app.exec(`
    const token = (el, name) => getComputedStyle(el).getPropertyValue(name).trim();
    const body = document.body;
    return {
      classes: [...body.classList].filter((c) => c.startsWith('pal-')),
      bg: token(body, '--bg'),
      lime: token(body, '--lime'),
      ecrit: token(body, '--ecrit'),
      scrim: token(body, '--scrim'),
      page: getComputedStyle(body).backgroundColor,
      marked: [...document.querySelectorAll('#palGrid .sw.cur')].map((s) => s.dataset.pal),
      swatchFaces: Object.fromEntries([...document.querySelectorAll('#palGrid .sw')].map((s) => [s.dataset.pal, token(s, '--card')])),
    };
  `);

test("first start stores Encre; a chosen palette holds at once, in the grid and after a restart", async () => {
  const app = await start();
  let l = await look(app);
  assert.deepEqual(l.classes, ["pal-encre"]);
  assert.equal(l.page, "rgb(11, 13, 12)");
  await until(() => readStore(app.profile)["qelm:palette"] === "encre", "encre is stored from the first run");

  await app.driver.findElement(By.id("prefsBtn")).click();
  assert.equal(await app.exec("return document.getElementById('prefs').classList.contains('show')"), true);
  l = await look(app);
  assert.deepEqual(l.marked, ["encre"]);
  assert.deepEqual(l.swatchFaces, {
    encre: "#141817",
    ardoise: "#151a20",
    foret: "#111a11",
    papier: "#fbf5e9",
    agrumes: "#fefdf6",
    brume: "#ffffff",
  });

  await app.driver.findElement(By.css("#palGrid .sw.pal-papier")).click();
  l = await look(app);
  assert.deepEqual([l.classes, l.bg, l.page, l.marked], [["pal-papier"], "#efe7d7", "rgb(239, 231, 215)", ["papier"]]);
  assert.equal(l.swatchFaces.encre, "#141817", "the Encre swatch keeps Encre's colours under Papier");

  await app.driver.findElement(By.css("#palGrid .sw.pal-ardoise")).click();
  l = await look(app);
  assert.deepEqual(
    [l.classes, l.bg, l.lime, l.ecrit, l.scrim, l.marked],
    [["pal-ardoise"], "#0c0f13", "#79d0b0", "#c8f24e", "#000a", ["ardoise"]],
    "Ardoise's own tokens, Encre's status and backdrop colours",
  );
  await until(() => readStore(app.profile)["qelm:palette"] === "ardoise");

  await app.restart();
  l = await look(app);
  assert.deepEqual([l.classes, l.bg], [["pal-ardoise"], "#0c0f13"]);
});

test("the old theme key chooses the first palette only when no palette is stored", async () => {
  const cases = [
    [{ "qelm:theme": "light" }, "pal-brume", "#eef1ea"],
    [{ "qelm:theme": "dark" }, "pal-encre", "#0b0d0c"],
    [{ "qelm:theme": "light", "qelm:palette": "foret" }, "pal-foret", "#0a0f0a"],
  ];
  for (const [store, cls, bg] of cases) {
    const app = await start({ store });
    const l = await look(app);
    assert.deepEqual([l.classes, l.bg], [[cls], bg], JSON.stringify(store));
    await app.quit();
  }
});

test("an unknown stored palette shows Encre's colours with no swatch marked", async () => {
  for (const [stored, classes] of [
    ["neon", ["pal-neon"]],
    ["deux mots", []],
  ]) {
    const app = await start({ store: { "qelm:palette": stored } });
    await app.driver.findElement(By.id("prefsBtn")).click();
    const l = await look(app);
    assert.deepEqual([l.classes, l.bg, l.marked], [classes, "#0b0d0c", []], stored);
    await app.quit();
  }
});
