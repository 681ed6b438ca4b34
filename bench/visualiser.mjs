// Display frames while music plays with both visualisers drawing, against
// the same page with the player at rest.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -ac -noreset" node bench/visualiser.mjs
// Prints the frames per second the page gets, the tunnel's own frame rate,
// and the slowest frame intervals (a visualiser that costs too much shows
// as long intervals).
import { By } from "selenium-webdriver";
import { cleanup, launch, until } from "../tests/e2e/harness.js";
import { writeWav } from "../tests/e2e/audio-files.js";

const SECONDS = Number(process.env.SECONDS || 5);

// Frame intervals over `seconds`, measured in the page.
const frames = (app, seconds) =>
  app.driver.executeAsyncScript(
    `const [seconds, done] = arguments;
     const gaps = [];
     const big0 = tessaryn.player.bigFrames();
     let last = performance.now();
     const end = last + seconds * 1000;
     const step = (now) => {
       gaps.push(now - last);
       last = now;
       if (now < end) requestAnimationFrame(step);
       else done({ gaps, big: tessaryn.player.bigFrames() - big0 });
     };
     requestAnimationFrame(step);`,
    seconds,
  );

function report(label, { gaps, big }) {
  const sorted = [...gaps].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))].toFixed(1);
  console.log(
    `${label.padEnd(34)} ${(gaps.length / SECONDS).toFixed(1).padStart(5)} fps  tunnel ${(big / SECONDS).toFixed(1).padStart(5)} fps` +
      `  interval median ${at(0.5)} ms, p95 ${at(0.95)} ms, max ${at(1 - 1e-9)} ms`,
  );
}

const app = await launch({ width: 1400, height: 900 });
try {
  await app.driver.findElement(By.id("outilsBtn")).click();
  await app.driver.findElement(By.css('.tp-tab[data-tab="player"]')).click();
  report("player at rest", await frames(app, SECONDS));

  const tone = writeWav(`${app.profile.root}/files`, "tone.wav", { seconds: 60, hz: 5512.5, rate: 44100, amplitude: 0.2 });
  await app.driver.findElement(By.id("waFile")).sendKeys(tone);
  await until(() => app.exec("const a = tessaryn.player.audio(); return !a.paused && a.currentTime > 0"), "playing", 10000);
  report("playing, spectrum only", await frames(app, SECONDS));

  await app.driver.findElement(By.id("waBigBtn")).click();
  await until(() => app.exec("return tessaryn.player.bigFrames() > 10"), "the tunnel drawing", 10000);
  report("playing, spectrum and tunnel", await frames(app, SECONDS));
} finally {
  await app.quit();
  cleanup(app.profile);
}
