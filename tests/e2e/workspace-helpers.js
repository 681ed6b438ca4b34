// Shared by the project, exchange, deletion and language tests: seeded
// workspaces, the project menu, the built-in boxes, file choosers, downloads.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { downloads, launch, readStore, until } from "./harness.js";

export { By, Key };

// An index of projects with their cards; the first one is current unless `cur` says otherwise.
export function workspace(projects, cur) {
  const store = {
    "qelm:idx": JSON.stringify(projects.map(({ name, file, type }) => (type ? { name, file, type } : { name, file }))),
    "qelm:cur": cur || projects[0].file,
  };
  for (const p of projects) if (p.cards) store[`qelm:ovr:${p.file}`] = JSON.stringify(p.cards);
  return store;
}

// A normalised cartouche, keys in record order.
export const card = (id, t, extra = {}) => ({
  id,
  p: "I",
  t,
  r: "",
  s: "[À DÉVELOPPER]",
  x: "",
  full: "",
  hist: [],
  ...extra,
});

export async function start(profiles, store, options = {}) {
  const app = await launch({ store, width: 1400, height: 900, ...options });
  profiles.push(app.profile);
  return app;
}

export const state = (app) =>
  app.exec(`return {
    file: tessaryn.ws.PROJ_FILE,
    list: tessaryn.ws.PROJ_LIST,
    beats: tessaryn.ws.beats,
    sel: tessaryn.ws.sel,
    type: tessaryn.ws.CUR_TYPE,
    projTitle: document.getElementById('projTitle').textContent,
    flash: document.getElementById('save').textContent,
  }`);

// Everything committed to the workspace once the page's writes are done.
export async function stored(app) {
  await app.exec("return globalThis.__tessarynFlush()");
  return readStore(app.profile);
}

export async function menu(app, itemId) {
  await app.driver.findElement(By.id("projMenuBtn")).click();
  await app.driver.findElement(By.id(itemId)).click();
}

// Waits for the built-in alert or confirmation box, answers it and returns its text.
export async function answerBox(app, accept = true, timeout = 5000) {
  const box = await until(
    async () => {
      try {
        return await app.driver.switchTo().alert();
      } catch {
        return null;
      }
    },
    "no alert or confirmation box",
    timeout,
  );
  const text = await box.getText();
  await (accept ? box.accept() : box.dismiss());
  return text;
}

export async function noBox(app) {
  try {
    await app.driver.switchTo().alert();
    return false;
  } catch {
    return true;
  }
}

// Chooses a file in the hidden JSON chooser, as the author does through the menu.
export async function chooseJson(app, path) {
  // A message still showing from before must not pass for this import's.
  await app.exec("document.getElementById('save').textContent = ''");
  await app.driver.findElement(By.id("imp")).sendKeys(path);
}

// The downloads folder's files once it holds `count` of them.
// A file still being written has a hidden temporary name until it is whole.
const partial = (name) => /^\.tessaryn-.*\.part$/.test(name);
export async function awaitDownloads(profile, count) {
  await until(() => {
    const names = downloads(profile);
    return !names.some(partial) && names.length >= count;
  }, `expected ${count} downloaded files`);
  return downloads(profile);
}

export const downloaded = (profile, name) => readFileSync(join(profile.downloads, name));

// Many commands flash only once a snapshot of the work is taken, on a thread
// that yields to everything else: a loaded machine makes it wait.
export async function flashIs(app, text, timeout = 10000) {
  return until(
    async () => (await app.exec("return document.getElementById('save').textContent")) === text,
    `flash "${text}"`,
    timeout,
  );
}
