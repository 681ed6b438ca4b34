// The music corner in the real app: files chosen and dropped, transport,
// shuffle and repeat, seek, volume kept between runs, balance, the foot's
// messages, the playlist, and both visualisers drawing from the analyser.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { cleanup, launch, readStore, until } from "./harness.js";
import { encode, writeWav } from "./audio-files.js";

const profiles = [];
const apps = [];
after(async () => {
  await Promise.all(apps.map((app) => app.quit()));
  profiles.forEach(cleanup);
});

async function start(options = {}) {
  const app = await launch({ width: 1400, height: 900, ...options });
  profiles.push(app.profile);
  apps.push(app);
  return app;
}

const filesDir = (app) => join(app.profile.root, "files");
// Long enough never to end while a test looks at it.
const longWav = (app, name, hz = 440) => writeWav(filesDir(app), name, { seconds: 60, hz, rate: 8000 });
const shortWav = (app, name, hz = 440) => writeWav(filesDir(app), name, { seconds: 0.3, hz });

// The scrolling title: its animation and where its text stands against the column.
const marquee = (app) =>
  app.exec(`const t = document.getElementById('waTitle'), s = getComputedStyle(t);
    const column = t.parentElement.getBoundingClientRect(), box = t.getBoundingClientRect();
    return { duration: s.animationDuration, timing: s.animationTimingFunction, loop: s.animationIterationCount,
      state: s.animationPlayState, transform: s.transform, textStart: Math.round(box.left + parseFloat(s.paddingLeft) - column.right) }`);

const click = (app, id) => app.driver.findElement(By.id(id)).click();
const tab = (app, key) => app.driver.findElement(By.css(`.tp-tab[data-tab="${key}"]`)).click();

// Shows the tools panel, if hidden, on the given tab.
async function openPanel(app, key = "player") {
  if (await app.exec("return document.body.classList.contains('noplayer')")) await click(app, "outilsBtn");
  await tab(app, key);
}
const choose = (app, paths) => app.driver.findElement(By.id("waFile")).sendKeys(paths.join("\n"));

// What the author sees of the player, and what plays.
const look = (app) =>
  app.exec(`
    const text = (id) => document.getElementById(id).textContent;
    const audio = tessaryn.player.audio();
    const rows = [...document.querySelectorAll('#waList .wa-row')];
    return {
      time: text('waTime'), title: text('waTitle'), rate: text('waRate'), foot: text('apMsg'),
      count: text('waCount'), play: text('waPlay'),
      rows: rows.map((r) => r.textContent), current: rows.findIndex((r) => r.classList.contains('cur')),
      playing: !audio.paused, at: audio.currentTime, volume: audio.volume, src: audio.src,
      shuffleOn: document.getElementById('waShuf').classList.contains('on'),
      repeatOn: document.getElementById('waRep').classList.contains('on'),
      panelShown: !document.body.classList.contains('noplayer'),
      tab: document.querySelector('.tp-tab.on')?.dataset.tab,
    };`);

async function playingTrack(app, number) {
  await until(
    async () => {
      const l = await look(app);
      return l.playing && l.current === number - 1 && l.title.startsWith(`${number}. `) && l.at > 0;
    },
    `track ${number} playing`,
    10000,
  );
  return look(app);
}

// A click on a playlist row; rows are redrawn at every change of track.
async function clickRow(app, i) {
  for (let attempt = 0; ; attempt++) {
    try {
      return await app.driver.findElement(By.css(`#waList .wa-row[data-i="${i}"]`)).click();
    } catch (e) {
      if (e.name !== "StaleElementReferenceError" || attempt > 20) throw e;
    }
  }
}

// Every start of playback from now on, as the scrolling title then reads.
const logPlays = (app) =>
  app.exec(`window.__plays = [];
    tessaryn.player.audio().addEventListener('playing', () => __plays.push(document.getElementById('waTitle').textContent));`);
const plays = (app) => app.exec("return window.__plays");

// Every text the foot shows from now on (a message lasts only 2.6 s).
const logFoot = (app) =>
  app.exec(`window.__foot = [];
    const foot = document.getElementById('apMsg');
    new MutationObserver(() => __foot.push(foot.textContent)).observe(foot, { childList: true, characterData: true, subtree: true });`);
const footShowed = (app, text) => until(() => app.exec("return window.__foot.includes(arguments[0])", text), `the foot showed ${text}`);

// Drags files over the tools panel and drops them, as the web view does.
// `files`: [{ name, type, path | text }]. Gives whether each event was taken,
// and the foot and the count at once (a message lasts only 2.6 s).
async function drop(app, files, steps = ["dragenter", "dragover", "drop"]) {
  const specs = files.map((f) => ({
    name: f.name,
    type: f.type || "",
    b64: f.path ? readFileSync(f.path).toString("base64") : Buffer.from(f.text || "").toString("base64"),
  }));
  return app.exec(
    `const [specs, steps] = arguments;
     const dt = new DataTransfer();
     if (!specs.length) dt.setData('text/plain', 'un texte');
     for (const s of specs) {
       const bytes = Uint8Array.from(atob(s.b64), (c) => c.charCodeAt(0));
       dt.items.add(new File([bytes], s.name, { type: s.type }));
     }
     const target = document.querySelector('#waList') || document.getElementById('toolsPanel');
     const taken = steps.map((type) => {
       const e = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt, clientX: 5, clientY: 5 });
       target.dispatchEvent(e);
       return e.defaultPrevented;
     });
     const text = (id) => document.getElementById(id).textContent;
     return { taken, foot: text('apMsg'), count: text('waCount') };`,
    specs,
    steps,
  );
}

// The canvas calls of one whole frame of a visualiser, watched on the real
// drawing context: each frame of the tunnel begins with its feedback copy.
const recordFrame = (app, canvasId) =>
  app.driver.executeAsyncScript(
        `const [id, done] = arguments;
         const P = CanvasRenderingContext2D.prototype;
         const names = ['moveTo', 'lineTo', 'arc', 'closePath', 'drawImage', 'fillRect'];
         const kept = Object.fromEntries(names.map((n) => [n, P[n]]));
         const calls = [];
         for (const n of names) P[n] = function (...args) {
           if (this.canvas.id === id) calls.push([n, ...args.filter((a) => typeof a === 'number')]);
           return kept[n].apply(this, args);
         };
         const later = (n, fn) => requestAnimationFrame(() => (n > 1 ? later(n - 1, fn) : fn()));
         later(4, () => {
           Object.assign(P, kept);
           done(calls);
         });`,
    canvasId,
  ).then((calls) => {
    const starts = calls.flatMap(([n], k) => (n === "drawImage" ? [k] : []));
    assert.ok(starts.length >= 2, "two frames drawn");
    return calls.slice(starts[0], starts[1]);
  });

// Rays of a recorded tunnel frame: a moveTo then a lineTo, each followed by its tip disc.
const rayCount = (calls) => calls.filter(([n], k) => n === "moveTo" && calls[k + 1]?.[0] === "lineTo" && calls[k + 2]?.[0] === "arc").length;

// Pixels of a canvas that differ from its corner's colour, in a box.
const litPixels = (app, id, [x, y, w, h]) =>
  app.exec(
    `const cv = document.getElementById(arguments[0]);
     const ctx = cv.getContext('2d');
     const bg = ctx.getImageData(0, 0, 1, 1).data;
     const d = ctx.getImageData(...arguments[1]).data;
     let lit = 0;
     for (let i = 0; i < d.length; i += 4) if (Math.abs(d[i] - bg[0]) + Math.abs(d[i + 1] - bg[1]) + Math.abs(d[i + 2] - bg[2]) > 60) lit++;
     return lit;`,
    id,
    [x, y, w, h],
  );

let chooserApp;
before(async () => {
  chooserApp = await start();
});

test("at start: an empty playlist, the hint in the foot, the display at rest, volume 0.8", async () => {
  const app = chooserApp;
  const l = await look(app);
  assert.deepEqual(
    [l.time, l.title, l.rate, l.foot, l.count, l.play, l.rows, l.volume],
    [
      "00:00",
      "◄►  pas de piste — charge ta musique",
      "--:-- · -- kHz · stereo",
      "glisse tes fichiers audio ici ↑",
      "0",
      "▶",
      ["Vide — glisse tes fichiers audio ici, ou clique ＋ Fichiers."],
      0.8,
    ],
  );
  const sliders = await app.exec(
    "return ['waSeek', 'waVol', 'waBal'].map((id) => { const s = document.getElementById(id); return [s.min, s.max, s.step, s.value]; })",
  );
  assert.deepEqual(sliders, [
    ["0", "1000", "1", "0"],
    ["0", "1", "0.02", "0.8"],
    ["-1", "1", "0.05", "0"],
  ]);
  // Nothing to play: the transport and the seek bar do nothing.
  await openPanel(app);
  const m = await marquee(app);
  assert.deepEqual(
    [m.duration, m.timing, m.loop, m.state, m.textStart],
    ["14s", "linear", "infinite", "paused", 0],
    "the title rests just beyond the column's right edge",
  );
  await click(app, "waNext");
  await click(app, "waPrev");
  await click(app, "waPlay");
  await app.driver.findElement(By.id("waSeek")).sendKeys(Key.PAGE_UP);
  const after = await look(app);
  assert.deepEqual([after.current, after.playing, after.at, after.src], [-1, false, 0, ""]);
  assert.equal(await app.exec("return tessaryn.player.graph()"), null, "no audio graph before music");
  await tab(app, "notes");
  await click(app, "tpClose");
});

test("chosen files: appended in order, the panel shows on its tab, the first one plays, later ones do not interrupt", async () => {
  const app = chooserApp;
  const paths = [
    longWav(app, "Nocturne.wav"),
    encode(longWav(app, "fin.wav"), "mp3", "song.final.mp3"),
    longWav(app, "sans-extension"),
  ];
  await logFoot(app);
  await choose(app, paths);
  await footShowed(app, "3 titres");
  let l = await playingTrack(app, 1);
  assert.equal(l.panelShown, true);
  assert.equal(l.tab, "notes", "the panel shows without changing its tab");
  assert.deepEqual(
    [l.title, l.count, l.play, l.rows, l.current],
    ["1. Nocturne", "3", "⏸", ["1▶ Nocturne", "2song.final", "3sans-extension"], 0],
  );
  await until(async () => /^01:00 · 44 kHz · stereo$/.test((await look(app)).rate), "the rate line after metadata");
  assert.equal(await app.exec("return document.getElementById('waFile').value"), "", "the chooser is emptied");

  const before = (await look(app)).at;
  await choose(app, [encode(longWav(app, "ogg.wav"), "ogg", "Quatre.ogg"), encode(longWav(app, "flac.wav"), "flac", "Cinq.flac")]);
  await footShowed(app, "5 titres");
  l = await look(app);
  assert.deepEqual([l.current, l.playing, l.count], [0, true, "5"]);
  assert.ok(l.at >= before, "the first track played on");
  assert.deepEqual(l.rows.slice(3), ["4Quatre", "5Cinq"]);
});

test("transport: next and previous wrap, pause and resume, stop returns to the start, a row plays its track", async () => {
  const app = chooserApp;
  await tab(app, "player");
  await click(app, "waPrev");
  assert.equal((await playingTrack(app, 5)).title, "5. Cinq", "⏮ on the first plays the last");
  await click(app, "waNext");
  await playingTrack(app, 1);
  await click(app, "waNext");
  assert.equal((await playingTrack(app, 2)).title, "2. song.final");

  const moving = (await marquee(app)).transform;
  await until(async () => (await marquee(app)).transform !== moving, "the title scrolls while a track plays");
  await click(app, "waPlay");
  await until(async () => !(await look(app)).playing, "paused");
  let l = await look(app);
  assert.deepEqual([l.play, l.current], ["▶", 1]);
  assert.equal((await marquee(app)).state, "paused", "the title freezes where it is");

  const pausedAt = l.at;
  await click(app, "waPlay");
  l = await playingTrack(app, 2);
  assert.ok(l.at >= pausedAt, "resumed where it paused");

  await click(app, "waStop");
  await until(async () => (await look(app)).time === "00:00", "the display back at 00:00");
  l = await look(app);
  assert.deepEqual([l.playing, l.at, l.current, l.play], [false, 0, 1, "▶"]);

  await clickRow(app, 3);
  await playingTrack(app, 4);
});

test("seek: a click on the bar moves playback to that share of the track", async () => {
  const app = chooserApp;
  await click(app, "waPlay");
  await until(async () => !(await look(app)).playing, "paused");
  const { x, y, width, height } = await app.driver.findElement(By.id("waSeek")).getRect();
  // Three quarters along the bar.
  await app.driver.actions().move({ x: Math.round(x + 0.75 * width), y: Math.round(y + height / 2) }).click().perform();
  const value = Number(await app.exec("return document.getElementById('waSeek').value"));
  assert.ok(Math.abs(value - 750) < 40, `the bar at ${value}`);
  await until(async () => Math.abs((await look(app)).at - (value / 1000) * 60) < 0.5, "playback moved");
  await until(async () => (await look(app)).time === "00:" + String(Math.floor((value / 1000) * 60)).padStart(2, "0"), "the time display follows");
});

test("shuffle: ⏭ picks any track, the current one included; ⏮ ignores it", async () => {
  const app = chooserApp;
  await click(app, "waShuf");
  assert.equal((await look(app)).shuffleOn, true);
  await app.exec("window.__random = Math.random; Math.random = () => 0.999");
  await click(app, "waNext");
  await playingTrack(app, 5);
  await app.exec("Math.random = () => 0.85");
  await click(app, "waNext");
  await playingTrack(app, 5);
  await app.exec("Math.random = () => 0.3");
  await click(app, "waNext");
  await playingTrack(app, 2);
  await click(app, "waPrev");
  await playingTrack(app, 1);
  await app.exec("Math.random = window.__random");
  await click(app, "waShuf");
  assert.equal((await look(app)).shuffleOn, false);
});

test("volume: stored under apvol at every change and applied again at the next start", async () => {
  const app = chooserApp;
  const vol = await app.driver.findElement(By.id("waVol"));
  for (let k = 0; k < 5; k++) await vol.sendKeys(Key.ARROW_LEFT);
  // The player keeps its volume in single precision.
  await until(async () => Math.abs((await look(app)).volume - 0.7) < 1e-6, "the player at 0.7");
  await until(() => readStore(app.profile).apvol === "0.7", "0.7 stored");
  await app.restart();
  await openPanel(app);
  const l = await look(app);
  assert.ok(Math.abs(l.volume - 0.7) < 1e-6, `the player at ${l.volume}`);
  assert.equal(await app.exec("return document.getElementById('waVol').value"), "0.7");
  assert.equal(l.count, "0", "the playlist lives only for the run");
});

test("balance: moved before the graph exists, taken by the graph; the big visualiser before any music breathes with 32 rays", async () => {
  const app = await start();
  await openPanel(app);
  const bal = await app.driver.findElement(By.id("waBal"));
  for (let k = 0; k < 4; k++) await bal.sendKeys(Key.ARROW_LEFT);
  assert.equal(await app.exec("return document.getElementById('waBal').value"), "-0.2");
  assert.equal(await app.exec("return tessaryn.player.graph()"), null);

  await click(app, "waBigBtn");
  const pan = () => app.exec("return tessaryn.player.graph().panner.pan.value");
  const graph = await app.exec(
    "const g = tessaryn.player.graph(); return { fft: g.analyser.fftSize, smoothing: g.analyser.smoothingTimeConstant, bins: g.freq.length }",
  );
  assert.deepEqual(graph, { fft: 64, smoothing: 0.72, bins: 32 });
  assert.ok(Math.abs((await pan()) + 0.2) < 1e-6, "the panner takes the slider's position");
  assert.equal(await app.exec("return document.getElementById('waBigBtn').classList.contains('on')"), true);
  // The strip unfolds, then its canvas takes the strip's size.
  const size = () =>
    app.exec(`const cv = document.getElementById('waBigCv'), strip = document.getElementById('waBig');
      return { strip: Math.round(strip.getBoundingClientRect().height), w: cv.width, h: cv.height,
        shown: Math.round(cv.getBoundingClientRect().width) }`);
  await until(async () => {
    const s = await size();
    return s.strip === 231 && s.w === s.shown && s.h === 230;
  }, "the strip unfolded and its canvas sized");
  await until(async () => (await app.exec("return tessaryn.player.bigFrames()")) > 5, "the tunnel drawing");

  const idle = await recordFrame(app, "waBigCv");
  assert.equal(rayCount(idle), 32, "a ring of 32 rays");
  assert.equal(idle.filter(([n]) => n === "closePath").length, 0, "no waveform ring");
  assert.ok((await litPixels(app, "waBigCv", [0, 0, (await size()).w, 230])) > 100, "the tunnel shows");

  for (let k = 0; k < 8; k++) await bal.sendKeys(Key.ARROW_RIGHT);
  assert.ok(Math.abs((await pan()) - 0.2) < 1e-6, "the balance follows the slider");

  // Folded: the loop stops, the picture stays.
  await click(app, "waBigBtn");
  const frames = await app.exec("return tessaryn.player.bigFrames()");
  const picture = () => app.exec("return document.getElementById('waBigCv').toDataURL()");
  const kept = await picture();
  await until(async () => (await size()).strip === 0, "the strip folded");
  assert.ok((await app.exec("return tessaryn.player.bigFrames()")) <= frames + 1);
  assert.equal(await picture(), kept, "the last picture stays in the canvas");

  // Shown again, then the window narrowed to one column: sized afresh to the new width.
  const wide = (await size()).w;
  await click(app, "waBigBtn");
  await app.setSize(1000, 900);
  await until(async () => {
    const s = await size();
    return s.strip === 231 && s.w === s.shown && s.w !== wide;
  }, "the canvas fitted to the new strip");
  apps.splice(apps.indexOf(app), 1);
  await app.quit();
});

let dropApp;
test("dropped files: audio kept by type or extension, the rest skipped; messages and the drag outline", async () => {
  dropApp = await start();
  const app = dropApp;
  await openPanel(app, "notes");
  const sr = 44100;
  // A tone in the middle of the analyser's bin 8.
  const tone = writeWav(filesDir(app), "tone.wav", { seconds: 4, hz: (8 * sr) / 64, rate: sr, amplitude: 0.1 });
  const mp3 = encode(tone, "mp3", "tone.mp3");

  // Only text: nothing added.
  let dropped = await drop(app, [{ name: "notes.txt", type: "text/plain", text: "bonjour" }]);
  assert.deepEqual(dropped, { taken: [true, true, true], foot: "fichiers audio uniquement", count: "0" });
  assert.equal((await look(app)).current, -1);

  // One MP3 and one text file: one track, playing.
  dropped = await drop(app, [
    { name: "Ton pur.mp3", path: mp3 },
    { name: "lisez-moi.txt", type: "text/plain", text: "bonjour" },
  ]);
  assert.deepEqual([dropped.foot, dropped.count], ["1 ajouté", "1"]);
  let l = await playingTrack(app, 1);
  assert.deepEqual([l.rows, l.tab], [["1▶ Ton pur"], "notes"]);

  // By type alone, or by extension in capitals; the message counts them.
  dropped = await drop(app, [
    { name: "voix", type: "audio/wav", path: tone },
    { name: "CHANT.WAV", path: tone },
  ]);
  assert.deepEqual([dropped.foot, dropped.count], ["2 ajoutés", "3"]);
  l = await look(app);
  assert.deepEqual([l.rows.slice(1), l.current], [["2voix", "3CHANT"], 0]);

  // The outline shows while files are over the panel, not for other drags.
  const outline = () =>
    app.exec(`const s = getComputedStyle(document.getElementById('toolsPanel'));
      return [s.outlineStyle, s.outlineWidth, s.outlineOffset, s.outlineColor]`);
  assert.deepEqual((await drop(app, [{ name: "a.wav", path: tone }], ["dragenter", "dragover"])).taken, [true, true]);
  assert.deepEqual(await outline(), ["dashed", "2px", "-5px", "rgb(125, 255, 90)"]);
  await drop(app, [{ name: "a.wav", path: tone }], ["dragleave"]);
  assert.equal((await outline())[0], "none", "gone when the drag leaves");
  await drop(app, [{ name: "a.wav", type: "audio/wav", path: tone }], ["dragover"]);
  await app.exec("document.getElementById('toolsPanel').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() }))");
  assert.equal((await outline())[0], "none", "gone when the drop happens");
  assert.deepEqual((await drop(app, [], ["dragenter", "dragover"])).taken, [false, false], "a drag without files is refused");
  assert.equal((await outline())[0], "none");
  assert.equal((await look(app)).count, "3");
});

test("with a known tone playing, the analyser lights its bins and both visualisers draw them", async () => {
  const app = dropApp;
  await tab(app, "player");
  await click(app, "waRep");
  await clickRow(app, 0);
  await playingTrack(app, 1);
  assert.equal(await app.exec("return tessaryn.player.graph().ctx.sampleRate"), 44100);
  const bins = await until(async () => {
    const f = await app.exec("return Array.from(tessaryn.player.graph().freq)");
    return f[8] > 200 ? f : null;
  }, "bin 8 lit");
  const peak = bins.indexOf(Math.max(...bins));
  assert.equal(peak, 8, `the tone's bin is the loudest: ${bins}`);
  for (const far of [...bins.slice(0, 5), ...bins.slice(12)]) assert.ok(far < bins[8] / 2, `only bins near 8 light: ${bins}`);

  // Small spectrum: bar 7 (bin 8) stands tall, bar 14 stays on its floor.
  const bw = 84 / 16;
  await until(async () => (await litPixels(app, "waViz", [Math.round(7 * bw + 1), 4, 3, 6])) > 0, "bar 7 reaches the top");
  assert.equal(await litPixels(app, "waViz", [Math.round(14 * bw + 1), 4, 3, 12]), 0, "bar 14 stays low");

  // Tunnel while music plays: 32 rays and the waveform ring.
  await click(app, "waBigBtn");
  await until(async () => (await app.exec("return tessaryn.player.bigFrames()")) > 3, "the tunnel drawing");
  const frame = await recordFrame(app, "waBigCv");
  assert.equal(rayCount(frame), 32);
  assert.equal(frame.filter(([n]) => n === "closePath").length, 1, "the waveform ring");
  // Paused: idle at the next frame.
  await click(app, "waPlay");
  await until(async () => !(await look(app)).playing, "paused");
  const resting = await recordFrame(app, "waBigCv");
  assert.equal(resting.filter(([n]) => n === "closePath").length, 0, "no waveform ring once paused");
  await click(app, "waBigBtn");
});

test("end of a track: repeat replays it, with shuffle too; without them the playlist loops on", async () => {
  const app = dropApp;
  // Three short tracks after those already there; repeat is on.
  const n0 = Number((await look(app)).count);
  await choose(app, [shortWav(app, "Un.wav", 300), shortWav(app, "Deux.wav", 500), shortWav(app, "Trois.wav", 700)]);
  await until(async () => Number((await look(app)).count) === n0 + 3, "three more tracks");
  const [un, deux, trois] = ["Un", "Deux", "Trois"].map((name, k) => `${n0 + k + 1}. ${name}`);
  const first = "1. " + (await app.exec("return document.querySelector('#waList .wa-name').textContent.replace(/^▶ /, '')"));
  await logPlays(app);
  await clickRow(app, n0);
  await until(async () => (await plays(app)).length >= 3, "played three times", 15000);
  assert.deepEqual(new Set(await plays(app)), new Set([un]), "repeat replays the track");

  await click(app, "waShuf");
  await app.exec("window.__plays = []");
  await until(async () => (await plays(app)).length >= 3, "three more ends", 15000);
  assert.deepEqual(new Set(await plays(app)), new Set([un]), "repeat wins over shuffle");

  await click(app, "waShuf");
  await click(app, "waRep");
  await app.exec("window.__plays = []");
  await clickRow(app, n0 + 1);
  // From the second short track the playlist runs on to the third, then back to the first track.
  await until(async () => (await plays(app)).includes(first), "the playlist loops back to the first", 15000);
  const log = await plays(app);
  assert.deepEqual(log.slice(log.lastIndexOf(deux)), [deux, trois, first]);
  await click(app, "waStop");
});

test("one track, shuffled: every end plays it again; an undecodable file stays current without a word", async () => {
  const app = await start();
  await openPanel(app);
  await choose(app, [shortWav(app, "Seul.wav")]);
  await click(app, "waShuf");
  await logPlays(app);
  await until(async () => (await plays(app)).length >= 2, "played again", 15000);
  assert.deepEqual(new Set(await plays(app)), new Set(["1. Seul"]));
  await click(app, "waShuf");
  await click(app, "waStop");

  const bad = join(filesDir(app), "abime.mp3");
  writeFileSync(bad, Buffer.alloc(4000, 7));
  await app.exec("window.__error = false; tessaryn.player.audio().addEventListener('error', () => (window.__error = true))");
  await choose(app, [bad]);
  await clickRow(app, 1);
  await until(() => app.exec("return window.__error"), "the player refused the file");
  const l = await look(app);
  assert.deepEqual([l.current, l.playing && l.at > 0, l.title, l.rows], [1, false, "2. abime", ["1Seul", "2▶ abime"]]);
  apps.splice(apps.indexOf(app), 1);
  await app.quit();
});

test("without an audio graph the music plays on, the failure logged; seeking before metadata does nothing", async () => {
  const app = await start();
  await openPanel(app);
  // The platform refuses the audio graph.
  await app.exec(`window.__logged = [];
    const log = console.error;
    console.error = (...args) => { __logged.push(args.map(String).join(' ')); log(...args); };
    window.AudioContext = class { constructor() { throw new Error('pas de sortie audio'); } };`);
  const wav = readFileSync(longWav(app, "Long.wav")).toString("base64");
  // Added and sought in one go: the track has no metadata yet.
  const atOnce = await app.exec(
    `const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
     tessaryn.player.apAddAudioFiles([new File([bytes], 'Long.wav', { type: 'audio/wav' })]);
     const audio = tessaryn.player.audio();
     const before = [audio.readyState, audio.currentTime];
     tessaryn.player.apSeekTo(500);
     return [...before, audio.currentTime];`,
    wav,
  );
  assert.deepEqual(atOnce, [0, 0, 0]);
  const l = await playingTrack(app, 1);
  assert.ok(l.at < 20, `playback started from the beginning, not half-way (${l.at} s)`);
  assert.equal(await app.exec("return tessaryn.player.graph()"), null);
  const logged = await app.exec("return window.__logged");
  assert.equal(logged.length, 1);
  assert.match(logged[0], /pas de sortie audio/);

  const bal = await app.driver.findElement(By.id("waBal"));
  await bal.sendKeys(Key.ARROW_RIGHT);
  assert.equal(await app.exec("return document.getElementById('waBal').value"), "0.05", "the slider still moves");
  assert.equal((await look(app)).playing, true);

  // The spectrum stays blank; the tunnel runs idle with 24 rays and no waveform.
  await click(app, "waBigBtn");
  await until(async () => (await app.exec("return tessaryn.player.bigFrames()")) > 3, "the tunnel drawing");
  const frame = await recordFrame(app, "waBigCv");
  assert.equal(rayCount(frame), 24);
  assert.equal(frame.filter(([n]) => n === "closePath").length, 0);
  const blank = await app.exec(
    "const d = document.getElementById('waViz').getContext('2d').getImageData(0, 0, 84, 40).data; return d.every((v) => v === 0)",
  );
  assert.equal(blank, true, "nothing drawn in the spectrum");
  apps.splice(apps.indexOf(app), 1);
  await app.quit();
});

test("foot messages: each stays 2600 ms, unless another replaces it", async () => {
  const app = dropApp;
  // Every change of the foot, timed in the page, with the moment the second message is given.
  const { log, given } = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const foot = document.getElementById('apMsg');
    const log = [];
    let given = null;
    new MutationObserver(() => {
      log.push([performance.now(), foot.textContent]);
      if (foot.textContent === '') done({ log, given });
    }).observe(foot, { childList: true, characterData: true, subtree: true });
    tessaryn.player.apMsg('premier');
    setTimeout(() => {
      given = performance.now();
      tessaryn.player.apMsg('second');
    }, 1000);`);
  assert.deepEqual(log.map(([, text]) => text), ["premier", "second", ""], "the first message's clearing did nothing");
  const stayed = Math.round(log[2][0] - given);
  // Timers may run a few milliseconds off; the first's clearing would have come 1600 ms after the second.
  assert.ok(stayed >= 2600 - 50 && stayed < 2600 + 1000, `the second stayed ${stayed} ms`);
});

test("the playlist shows names as plain text, the current track marked; the pane in English", async () => {
  const app = dropApp;
  const n0 = Number((await look(app)).count);
  await choose(app, [shortWav(app, "<i>gras<i> & co.wav"), shortWav(app, "Aide.wav")]);
  await until(async () => Number((await look(app)).count) === n0 + 2, "two more tracks");
  const rows = (await look(app)).rows.slice(n0);
  assert.deepEqual(rows, [`${n0 + 1}<i>gras<i> & co`, `${n0 + 2}Aide`]);
  assert.equal(await app.exec("return document.querySelector('#waList i')"), null, "no markup from a name");
  const current = await app.exec("return [...document.querySelectorAll('#waList .wa-row.cur .wa-name')].map((n) => n.textContent)");
  assert.equal(current.length, 1);
  assert.match(current[0], /^▶ /);

  await app.exec("tessaryn.setLang('en')");
  const en = await app.exec(`const t = (sel) => document.querySelector(sel);
    return { bar: t('.wa-pltitle').textContent, add: t('#waAdd').textContent, next: t('#waNext').title,
      rep: t('#waRep').title, big: t('#waBigBtn').title, last: [...document.querySelectorAll('#waList .wa-row')].at(-1).textContent }`);
  assert.deepEqual(en, {
    bar: `PLAYLIST · ${n0 + 2} tracks`,
    add: "＋ Files",
    next: "Next",
    rep: "Repeat track",
    big: "Visualiser",
    last: `${n0 + 2}Aide`,
  });
  assert.equal((await drop(app, [{ name: "x.txt", type: "text/plain", text: "x" }])).foot, "audio files only");
  await app.exec("tessaryn.setLang('fr')");
  assert.equal(await app.exec("return document.querySelector('.wa-pltitle').textContent"), `PLAYLIST · ${n0 + 2} titres`);
});


test("the pane looks the same in a dark and a light palette, French and English (screenshots)", async () => {
  const app = dropApp;
  const pickPalette = async (id) => {
    await click(app, "prefsBtn");
    await app.driver.findElement(By.css(`#palGrid .sw.pal-${id}`)).click();
    await app.driver.findElement(By.css("#prefs .x")).click();
    await until(() => app.exec(`return document.body.classList.contains('pal-${id}') && !document.querySelector('.modal.show')`), id);
  };
  // Colours and boxes of the pane's parts, and where the rows stand.
  const layout = () =>
    app.exec(`
      const q = (sel) => document.querySelector(sel);
      const box = (sel) => { const r = q(sel).getBoundingClientRect(); return [Math.round(r.top), Math.round(r.bottom), Math.round(r.width), Math.round(r.height)]; };
      const style = (sel) => getComputedStyle(q(sel));
      const colours = [
        ...['.wa-ctl', '.wa-lcd', '.wa-pl', '.wa-pltitle', '.wa-row.cur', '.wa-foot', '#waBig', '#waPlay']
          .map((sel) => style(sel).backgroundColor + ' ' + style(sel).backgroundImage),
        ...['#waTime', '#waTitle', '#waRate', '.wa-slabel', '.wa-pltitle', '.wa-row.cur', '.wa-row:not(.cur)', '#apMsg', '#waPlay']
          .map((sel) => style(sel).color),
      ];
      return { colours, seek: box('#waSeek'), sliders: box('.wa-sliders'), viz: box('#waViz'), transport: box('.wa-transport'),
        big: box('#waBig'), bigCanvas: box('#waBigCv'), time: box('#waTime') };`);

  await tab(app, "player");
  await clickRow(app, 0);
  await playingTrack(app, 1);
  await click(app, "waBigBtn");
  await until(async () => (await app.exec("return tessaryn.player.bigFrames()")) > 30, "the tunnel drawing");
  const shots = [];
  let first = null;
  for (const [palette, lang] of [["encre", "fr"], ["papier", "fr"], ["papier", "en"], ["encre", "en"]]) {
    await pickPalette(palette);
    await app.exec(`tessaryn.setLang('${lang}')`);
    const l = await layout();
    first ||= l;
    assert.deepEqual(l.colours, first.colours, `${palette}: the player keeps its own colours`);
    assert.ok(l.seek[1] + 5 <= l.sliders[0], "the sliders stand 5 px under the seek bar");
    assert.ok(l.sliders[1] <= l.transport[0] - 10, "the transport row 10 px below");
    assert.deepEqual(l.viz.slice(2), [86, 42], "84 × 40 with its border");
    assert.ok(l.time[2] >= 66);
    assert.deepEqual([l.big[3], l.bigCanvas[3]], [231, 230]);
    shots.push(await app.screenshot(`player-${palette}-${lang}`));
  }
  assert.equal(shots.length, 4);
});
