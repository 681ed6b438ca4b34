// Does long native work freeze the window? A heartbeat in the page (one
// requestAnimationFrame after another) runs while the host writes a
// 150,000-word novel as EPUB, Word and ODT, reads a 150,000-word manuscript,
// and saves a large file to the downloads folder (its fsync). The longest gap
// between two frames is printed twice: over the whole operation (click →
// done, the page's own model building included) and for the frames due while
// the host held the request (message sent → reply received), which is what
// the host's work costs.
//   [LOAD=8] TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/publishing/heartbeat.mjs
import { spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { cleanup, launch, until } from "../../tests/e2e/harness.js";
import { answerBox, workspace } from "../../tests/e2e/workspace-helpers.js";
import { docxOf, exportThrough } from "../../tests/e2e/book-helpers.js";
import { median, ms, report } from "../lib.mjs";
import { CHAPTERS, manuscriptParagraphs, novel } from "./novel.mjs";

const RUNS = Number(process.env.RUNS || 3);
const WORDS = 150_000;
const GOAL_MS = 50;

// LOAD=n keeps n other processes busy, as on a machine that does other work.
const LOAD = Number(process.env.LOAD || 0);
const cards = novel(WORDS);

// The heartbeat, and the time each host request was in flight.
const START_BEAT = `
  const h = webkit.messageHandlers.tessaryn;
  if (!window.__beat) {
    const post = h.postMessage.bind(h);
    // Held here: a wrapper nobody holds may be collected, and the hook with it.
    window.__beat = { frames: [], calls: [], handler: h };
    h.postMessage = async (text) => {
      const call = { op: /"op":"([^"]+)"}$/.exec(text.slice(-60))?.[1], sent: performance.now() };
      try { return await post(text); } finally { call.back = performance.now(); window.__beat.calls.push(call); }
    };
  }
  const beat = window.__beat;
  beat.frames = []; beat.calls = []; beat.run = true;
  const tick = (t) => { beat.frames.push(performance.now()); if (beat.run) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);`;

// Longest frame gap overall, and within the host's time on `op`.
async function stopBeat(app, op) {
  return app.exec(`const beat = window.__beat; beat.run = false;
    const f = beat.frames, held = beat.calls.filter((c) => c.op === arguments[0]);
    let all = 0, host = 0;
    for (let i = 1; i < f.length; i++) {
      const gap = f[i] - f[i - 1];
      all = Math.max(all, gap);
      // Frames held back once the request had left: the page's own work before it is not counted.
      if (held.some((c) => f[i - 1] >= c.sent && f[i - 1] < c.back)) host = Math.max(host, gap);
    }
    return { all, host, frames: f.length, ops: beat.calls.map((c) => c.op + ":" + Math.round(c.back - c.sent)).join(" "), held: held.reduce((s, c) => s + c.back - c.sent, 0) };`, op);
}

const saveText = () => document.getElementById("save").textContent;
const load = Array.from({ length: LOAD }, () => spawn(process.execPath, ["-e", "for (;;) {}"], { stdio: "ignore" }));
const app = await launch({ width: 1400, height: 900, store: workspace([{ name: "Grand roman", file: "grand-roman.js", type: "livre", cards }]) });
try {
  console.log(
    `novel: ${CHAPTERS} cartouches, ${WORDS.toLocaleString("en")} words; ${RUNS} runs, medians of the longest frame gap` +
      (LOAD ? `; ${LOAD} busy processes beside` : ""),
  );
  const rows = [];
  const measure = async (label, op, act) => {
    const all = [], host = [], held = [];
    for (let run = 0; run < RUNS; run++) {
      await app.exec(START_BEAT);
      await act();
      const r = await stopBeat(app, op);
      if (process.env.VERBOSE) console.log(label, JSON.stringify(r));
      all.push(r.all);
      host.push(r.host);
      held.push(r.held);
    }
    rows.push([label, median(host), median(all), median(held)]);
  };

  const done = { epub: "EPUB exporté ✓", docx: "Word (.docx) exporté ✓", odt: "ODT exporté ✓" };
  for (const format of ["epub", "docx", "odt"])
    await measure(`export ${format}`, "book.write", async () => {
      await exportThrough(app, { format, mode: "card", author: "Bench", confirm: false });
      await app.exec("document.getElementById('save').textContent = ''");
      await app.driver.findElement(By.id("exBtn")).click();
      await until(async () => (await app.exec(`return (${saveText})()`)).startsWith(done[format]), "exported", 120000);
    });

  const dir = join(app.profile.root, "files");
  mkdirSync(dir, { recursive: true });
  const path = join(dir, "manuscrit.docx");
  writeFileSync(path, docxOf(manuscriptParagraphs(WORDS)));
  await measure("manuscript read", "manuscript.read", async () => {
    await app.driver.findElement(By.id("impDoc")).sendKeys(path);
    await until(() => app.exec("return document.getElementById('docModal').classList.contains('show')"), "dialog", 120000);
    await app.driver.findElement(By.css("#docModal [data-close]")).click();
    await until(() => app.exec("return !document.getElementById('docModal').classList.contains('show')"), "dialog closed");
  });

  // The rescue's and the exchange's path: a large text saved with its fsync.
  await measure("download save (8 MB)", "download.save", async () => {
    const reply = await app.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      webkit.messageHandlers.tessaryn.postMessage(JSON.stringify({ name: "grand.json", text: "x".repeat(8 << 20), op: "download.save" })).then(done);`);
    if (!JSON.parse(reply).ok) throw new Error(reply);
  });

  for (const [label, host, , held] of rows)
    report(`${label}: longest frame gap while the host works`, `${ms(host)} (host ${held.toFixed(0)} ms)`, `≤ ${GOAL_MS} ms`, host <= GOAL_MS);
  for (const [label, , all] of rows) console.log(`  ${label}: longest frame gap, click → done: ${ms(all)}`);
} finally {
  load.forEach((p) => p.kill());
  await app.quit();
  cleanup(app.profile);
}
