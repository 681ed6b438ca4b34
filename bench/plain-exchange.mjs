// Fountain and Markdown figures in the app: a 120-page screenplay imported
// (from choosing the file to the dialog's preview shown, then from the
// confirmation to the new project shown) and exported (from the button to
// the file in Downloads); a 150,000-word Markdown novel imported. The
// longest stretch the page's thread was held is measured by a 5 ms probe.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -ac -noreset" node bench/plain-exchange.mjs
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { cleanup, downloads, launch, until } from "../tests/e2e/harness.js";
import { By, answerBox } from "../tests/e2e/workspace-helpers.js";
import { median, ms, report } from "./lib.mjs";

const RUNS = Number(process.env.RUNS || 3);

// About 55 lines a page: 120 pages, 60 scenes of two pages.
function screenplay() {
  const out = ["Title: Long métrage", "Author: Bench", ""];
  for (let s = 0; s < 60; s++) {
    out.push(`INT. LIEU ${s} - JOUR`, "", "Marie traverse la pièce, *lentement*, et regarde par la fenêtre.", "Le vent se lève.", "");
    for (let d = 0; d < 10; d++) {
      out.push(d % 2 ? "JEAN" : "MARIE (off)", "(bas)", `Réplique ${d} de la scène ${s}, assez **longue** pour une ligne.`, "");
      out.push("Un temps. Elle se retourne.", "");
    }
    out.push("CUT TO:", "");
  }
  return out.join("\n");
}

function novel() {
  const sentence = "Le vent se lève sur la lande, il faut *tenter* de vivre, **encore** et toujours. ";
  const paragraph = sentence.repeat(10); // 150 words
  const out = ["# Roman", ""];
  for (let c = 0; c < 50; c++) {
    out.push(`## Chapitre ${c + 1}`, "");
    for (let p = 0; p < 20; p++) out.push(paragraph, "");
  }
  return out.join("\n");
}

const PROBE = `window.__gap = 0; let last = performance.now();
  clearInterval(window.__probe);
  window.__probe = setInterval(() => { const t = performance.now(); window.__gap = Math.max(window.__gap, t - last); last = t; }, 5);`;

async function importOnce(app, path, confirm) {
  await app.exec("document.getElementById('plainModal').classList.remove('show')");
  await app.exec(PROBE);
  const t0 = performance.now();
  await app.driver.findElement(By.id("impPlain")).sendKeys(path);
  await until(() => app.exec("return document.getElementById('plainModal').classList.contains('show')"), "no dialog", 60000);
  const shown = performance.now() - t0;
  let made = 0;
  if (confirm) {
    const before = await app.exec("return tessaryn.ws.PROJ_LIST.length");
    const t1 = performance.now();
    await app.driver.findElement(By.id("plainImportBtn")).click();
    await answerBox(app, true);
    await until(() => app.exec(`return tessaryn.ws.PROJ_LIST.length > ${before}`), "no project", 60000);
    await app.exec("return new Promise((r) => requestAnimationFrame(() => r()))");
    made = performance.now() - t1;
  }
  return { shown, made, gap: await app.exec("return window.__gap") };
}

const app = await launch({ width: 1400, height: 900 });
try {
  const dir = join(app.profile.root, "files");
  mkdirSync(dir, { recursive: true });
  const script = join(dir, "long.fountain");
  writeFileSync(script, screenplay());
  const book = join(dir, "roman.md");
  writeFileSync(book, novel());

  const fountainIn = [];
  for (let run = 0; run < RUNS; run++) fountainIn.push(await importOnce(app, script, true));
  const exportsOut = [];
  for (let run = 0; run < RUNS; run++) {
    await app.exec(PROBE);
    const before = downloads(app.profile).length;
    const t0 = performance.now();
    await app.exec(`document.getElementById('exportBtn').click();
      document.querySelector('input[name="exFmt"][value="fountain"]').click();
      document.getElementById('exBtn').click();`);
    await until(() => downloads(app.profile).length > before, "no file", 60000);
    exportsOut.push({ took: performance.now() - t0, gap: await app.exec("return window.__gap") });
  }
  const mdIn = [];
  for (let run = 0; run < RUNS; run++) mdIn.push(await importOnce(app, book, run === 0));

  const fShown = median(fountainIn.map((r) => r.shown));
  const fMade = median(fountainIn.map((r) => r.made));
  const fOut = median(exportsOut.map((r) => r.took));
  const mShown = median(mdIn.map((r) => r.shown));
  const held = (runs) => Math.max(...runs.map((r) => r.gap));
  const gap = Math.max(held(fountainIn), held(exportsOut), held(mdIn));
  report("Fountain 120 pages: file chosen → preview shown", ms(fShown), "≤ 300 ms", fShown <= 300);
  report("Fountain 120 pages: confirmed → new project shown", ms(fMade), "—", true);
  report("Fountain 120 pages: export → file in Downloads", ms(fOut), "≤ 100 ms", fOut <= 100);
  report("Markdown 150,000 words: file chosen → preview shown", ms(mShown), "≤ 1000 ms", mShown <= 1000);
  report("longest hold: Fountain import", ms(held(fountainIn)), "≤ 100 ms", held(fountainIn) <= 100);
  report("longest hold: Fountain export", ms(held(exportsOut)), "≤ 100 ms", held(exportsOut) <= 100);
  report("longest hold: Markdown import", ms(held(mdIn)), "≤ 100 ms", held(mdIn) <= 100);
  report("longest hold of the page's thread", ms(gap), "≤ 100 ms", gap <= 100);
} finally {
  await app.quit?.();
  cleanup(app.profile);
}
