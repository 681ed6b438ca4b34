// What the running focus timer costs the page: frames painted while typing
// in a cartouche for 4 s, with the timer running (its pane shown) and stopped,
// and the longest gap between two frames.
//   TESSARYN_BUILD=build xvfb-run -n DISP -s "-screen 0 1920x1200x24 -noreset" node bench/focus-timer.mjs
// A frame is counted at each animation frame of the page; a key every 60 ms
// keeps the page busy as a fast typist does. Rounds alternate the two cases.
import { cleanup, launch } from "../tests/e2e/harness.js";
import { By, Key } from "../tests/e2e/desk-helpers.js";
import { median, ms, novel, report, workspace } from "./lib.mjs";

const ROUNDS = Number(process.env.ROUNDS || 4);
const SECONDS = 4;
const SPACING_MS = 60;

// Counts animation frames for `SECONDS` while keys are typed; returns { frames, gap }.
async function typedFrames(app) {
  await app.exec(`
    const f = (globalThis.__frames = { n: 0, gap: 0, last: 0, on: true });
    const frame = (now) => {
      if (f.last) f.gap = Math.max(f.gap, now - f.last);
      f.last = now;
      f.n++;
      if (f.on) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);`);
  const started = Date.now();
  let chain = app.driver.actions();
  for (let k = 0; k < (SECONDS * 1000) / SPACING_MS; k++) chain = chain.sendKeys(k % 6 === 5 ? " " : "a").pause(SPACING_MS);
  await chain.perform();
  // Typing through WebDriver may take a little longer than planned: frames are counted per 4 s.
  const r = await app.exec("const f = __frames; f.on = false; return { n: f.n, gap: f.gap }");
  const seconds = (Date.now() - started) / 1000;
  return { frames: (r.n * SECONDS) / seconds, gap: r.gap };
}

const store = workspace([["roman.js", "Roman", novel(20, 2, "f")]]);
const app = await launch({ store, width: 1400, height: 900 });
try {
  await app.driver.findElement(By.css('#list .card[data-i="3"] .card-head')).click();
  const area = await app.driver.findElement(By.id("e_full"));
  await area.click();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
  const paneShown = await app.exec("return getComputedStyle(document.getElementById('tp_focus')).display !== 'none'");
  console.log(`focus timer, ${SECONDS} s of typing (a key every ${SPACING_MS} ms), pane shown: ${paneShown}, ${ROUNDS} rounds each`);
  await typedFrames(app); // warm-up
  const runs = { stopped: [], running: [] };
  for (let round = 0; round < ROUNDS; round++) {
    for (const state of ["stopped", "running"]) {
      const running = await app.exec("return tessaryn.focus().pomoRun");
      if (running !== (state === "running")) await app.exec("document.getElementById('pomoGo').click()");
      runs[state].push(await typedFrames(app));
    }
  }
  await app.exec("if (tessaryn.focus().pomoRun) document.getElementById('pomoGo').click()");
  const fig = (xs) => `frames ${xs.map((x) => x.frames.toFixed(0)).join(" ")}; longest gap ${xs.map((x) => x.gap.toFixed(0)).join(" ")} ms`;
  console.log(`  stopped: ${fig(runs.stopped)}`);
  console.log(`  running: ${fig(runs.running)}`);
  const stopped = median(runs.stopped.map((x) => x.frames));
  const running = median(runs.running.map((x) => x.frames));
  const loss = (1 - running / stopped) * 100;
  report("frames in 4 s, running vs stopped (median)", `${running.toFixed(0)} vs ${stopped.toFixed(0)} (${loss.toFixed(1)} %)`, "within 5 %", loss <= 5);
  const gapStopped = median(runs.stopped.map((x) => x.gap));
  const gapRunning = median(runs.running.map((x) => x.gap));
  report("longest gap between frames, running (median)", `${ms(gapRunning)} (stopped ${ms(gapStopped)})`, "≈ stopped", gapRunning <= gapStopped * 1.25);
} finally {
  await app.quit();
  cleanup(app.profile);
}
