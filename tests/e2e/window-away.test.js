// What moves only to be watched rests while the window is away (minimised,
// or left for another window a while) and takes up again where it was; the
// status line still says "enregistré ✓" after every acknowledged write
// without being redrawn at each one, and a refusal is still told.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { until as untilPage } from "selenium-webdriver";
import { KV_TOOL, childOf, cleanup, dbPath, launch, readStore, until } from "./harness.js";
import { By } from "./desk-helpers.js";
import { writeWav } from "./audio-files.js";
import { windowInput, windowsOf } from "./x11.js";

let app;
before(async () => {
  const cards = [{ id: "c0", p: "I", t: "Premier", s: "[ESQUISSÉ]", x: "", full: "<div>Il était une fois</div>" }];
  app = await launch({
    width: 1400,
    height: 900,
    store: {
      "qelm:idx": JSON.stringify([{ name: "Roman", file: "roman.js", type: "livre" }]),
      "qelm:cur": "roman.js",
      "qelm:ovr:roman.js": JSON.stringify(cards),
    },
  });
});
after(async () => {
  await app.quit();
  cleanup(app.profile);
});

// The window's id, taken while it is on the screen.
let windowId = null;
const window_ = () => (windowId ??= windowsOf(childOf(app.child.pid))[0].id);
const frames = () => app.exec("return tessaryn.player.bigFrames()");
const running = () => app.exec("return tessaryn.player.vizRunning()");
const asleep = () => app.exec("return document.body.classList.contains('asleep')");
const titleAnimation = () => app.exec("return getComputedStyle(document.getElementById('waTitle')).animationPlayState");
const litPixels = () =>
  app.exec(`const cv = document.getElementById('waBigCv');
    const d = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
    let n = 0; for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 60) n++; return n;`);
const advancing = async (what) => {
  const from = await frames();
  await until(async () => (await frames()) > from + 3, what);
};
const still = async (what) => {
  await until(async () => !(await running()).big, what);
  const at = await frames();
  await new Promise((r) => setTimeout(r, 300)); // frames would have come meanwhile
  assert.equal(await frames(), at, what);
};

test("the visualisers and the scrolling title rest while the window is away and go on when it is back", async () => {
  await app.exec("document.getElementById('outilsBtn').click(); document.querySelector('.tp-tab[data-tab=\"player\"]').click()");
  const wav = writeWav(join(app.profile.root, "files"), "Nocturne.wav", { seconds: 60, hz: 440, rate: 8000 });
  await app.driver.findElement(By.id("waFile")).sendKeys(wav);
  await until(() => app.exec("return !tessaryn.player.audio().paused && tessaryn.player.audio().currentTime > 0.3"), "the track playing", 20000);
  await app.driver.findElement(By.id("waBigBtn")).click();
  await advancing("the tunnel drawing");
  assert.equal(await titleAnimation(), "running");
  assert.deepEqual(await running(), { small: true, big: true });

  // Minimised: the page is hidden, nothing draws.
  windowInput(window_(), "minimise");
  await until(() => app.exec("return document.visibilityState === 'hidden'"), "the page hidden");
  await still("the tunnel rests while minimised");
  assert.equal((await running()).small, false, "the spectrum rests too");
  assert.equal(await titleAnimation(), "paused");

  // Back: the tunnel goes on from its last picture, not from a blank one.
  const lit = await litPixels();
  windowInput(window_(), "restore");
  assert.ok(lit > 100, "the picture stayed while minimised");
  await advancing("the tunnel drawing again");
  assert.equal(await asleep(), false);
  // The engine pauses the media of a hidden page: the author plays again.
  await app.exec("return tessaryn.player.audio().play()");
  await until(async () => (await running()).small, "the spectrum drawing again");
  assert.equal(await titleAnimation(), "running");

  // Left for another window: after the rest delay everything rests; the
  // keyboard back brings it all back at once.
  await app.exec("tessaryn.presence.setRestAfter(400)");
  windowInput(window_(), "unfocus");
  await until(asleep, "asleep once the window was left a while");
  await still("the tunnel rests while the window is left");
  assert.equal(await titleAnimation(), "paused");
  windowInput(window_(), "restore");
  await until(async () => !(await asleep()), "awake with the keyboard back");
  await advancing("the tunnel drawing once the window has the keyboard again");

  // Left, then back before the delay: nothing rested.
  await app.exec("tessaryn.presence.setRestAfter(3000)");
  windowInput(window_(), "unfocus");
  await new Promise((r) => setTimeout(r, 200));
  windowInput(window_(), "restore");
  await new Promise((r) => setTimeout(r, 3200));
  assert.equal(await asleep(), false);
  assert.equal((await running()).big, true);
});

test("with the music paused the spectrum rests once its bars lie still, and plays again with the music", async () => {
  await app.exec("tessaryn.player.audio().pause()");
  // The bars sink to their floor, then the loop rests on that picture.
  await until(async () => !(await running()).small, "the spectrum at rest", 10000);
  const bins = await app.exec("return Array.from(tessaryn.player.graph().freq).slice(1, 17)");
  assert.deepEqual(bins, new Array(16).fill(0), "every bar at its floor");
  const picture = () => app.exec("return document.getElementById('waViz').toDataURL()");
  const resting = await picture();
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await picture(), resting);
  // The tunnel, shown, breathes on without the music.
  await advancing("the tunnel breathing without the music");
  await app.exec("tessaryn.player.audio().play()");
  await until(async () => (await running()).small, "the spectrum drawing with the music");
  await app.exec("tessaryn.player.audio().pause()");
});

test("\"enregistré ✓\" after each acknowledged write, left as it is while it stays; a refusal is still told", async () => {
  await app.driver.findElement(By.css('#list .card[data-i="0"] .card-head')).click();
  const area = await app.driver.findElement(By.id("e_full"));
  await area.click();
  await app.exec(`const s = document.getElementById('save');
    window.__flashChanges = 0;
    new MutationObserver((m) => (window.__flashChanges += m.length)).observe(s, { childList: true, characterData: true, subtree: true, attributes: true });`);
  const stored = () => JSON.parse(readStore(app.profile)["qelm:ovr:roman.js"])[0].full;
  for (let k = 1; k <= 6; k++) {
    await area.sendKeys("z");
    await until(() => stored().includes("z".repeat(k)), `key ${k} committed`);
    await until(() => app.exec("return document.getElementById('save').textContent === 'enregistré ✓'"), `"enregistré ✓" after key ${k}`);
  }
  // Written once (the text, its tooltip) when it appeared, never again while it stayed.
  assert.ok((await app.exec("return __flashChanges")) <= 2, "the indicator left alone between keys");
  // It clears 1.5 s after the last write, and comes back with the next.
  await until(() => app.exec("return document.getElementById('save').textContent === ''"), "cleared", 4000);
  await area.sendKeys("y");
  await until(() => app.exec("return document.getElementById('save').textContent === 'enregistré ✓'"), '"enregistré ✓" again');

  // Another program holds the workspace: the next key's write is refused and told.
  const locker = spawn(KV_TOOL, [dbPath(app.profile), "lock", "3"], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((r) => locker.stdout.once("data", r));
  await area.sendKeys("x");
  await app.driver.wait(untilPage.alertIsPresent(), 15000);
  const alert = await app.driver.switchTo().alert();
  assert.match(await alert.getText(), /^⚠ Enregistrement impossible : /);
  await alert.accept();
  await new Promise((r) => locker.once("exit", r));
  await app.driver.findElement(By.id("e_full")).sendKeys("w");
  await until(() => stored().includes("xw"), "the refused key written with the next");
  await until(() => app.exec("return document.getElementById('save').textContent === 'enregistré ✓'"), '"enregistré ✓" after the refusal');
});
