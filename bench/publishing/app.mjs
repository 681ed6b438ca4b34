// Book export and manuscript import, timed in the real app.
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" node bench/publishing/app.mjs
// Export: a 150,000-word novel in 60 cartouches (paragraphs with some bold
// and italic), from the click on the dialog's generate button to the success message
// (the file written), for EPUB, Word and ODT; beside it, pandoc converting
// the same text (one HTML file) to the same formats. Import: a 300-page
// manuscript (108,000 words, 60 Heading 1 chapters), from choosing the file
// to the dialog shown, then from "Importer" to the cartouches saved.
import { spawnSync } from "node:child_process";
import { mkdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { cleanup, launch, until } from "../../tests/e2e/harness.js";
import { answerBox, workspace } from "../../tests/e2e/workspace-helpers.js";
import { docxOf, exportThrough } from "../../tests/e2e/book-helpers.js";
import { CHAPTERS, manuscriptParagraphs, novel } from "./novel.mjs";

const RUNS = Number(process.env.RUNS || 3);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function time(fn) {
  const t0 = performance.now();
  fn();
  return performance.now() - t0;
}

const cards = novel(150_000);
const app = await launch({ width: 1400, height: 900, store: workspace([{ name: "Grand roman", file: "grand-roman.js", type: "livre", cards }]) });
try {
  const dir = join(app.profile.root, "files");
  mkdirSync(dir, { recursive: true });
  const done = {
    epub: "EPUB exporté ✓ → dossier Téléchargements",
    docx: "Word (.docx) exporté ✓ → dossier Téléchargements",
    odt: "ODT exporté ✓ → dossier Téléchargements",
  };
  const html = join(dir, "grand-roman.html");
  writeFileSync(
    html,
    `<html><head><title>Grand roman</title></head><body>${cards.map((c) => `<h1>${c.t}</h1>${c.full}`).join("\n")}</body></html>`,
  );
  const pandoc = spawnSync("sh", ["-c", "command -v pandoc"]).status === 0;
  console.log(`novel: ${CHAPTERS} cartouches, 150,000 words (${(statSync(html).size / 1e6).toFixed(1)} MB as HTML)`);
  for (const format of ["epub", "docx", "odt"]) {
    const times = [];
    for (let run = 0; run < RUNS; run++) {
      await exportThrough(app, { format, mode: "card", author: "Bench", confirm: false });
      await app.exec("document.getElementById('save').textContent = ''");
      const t0 = performance.now();
      await app.driver.findElement(By.id("exBtn")).click();
      await until(async () => (await app.exec("return document.getElementById('save').textContent")) === done[format], "exported", 120000);
      times.push(performance.now() - t0);
    }
    let line = `export ${format.padEnd(4)} (dialog click → file saved): median ${median(times).toFixed(0)} ms over ${RUNS}`;
    if (pandoc) {
      const out = join(dir, `pandoc.${format}`);
      const p = [];
      for (let run = 0; run < RUNS; run++) p.push(time(() => spawnSync("pandoc", ["-f", "html", "-o", out, html])));
      line += ` · pandoc html → ${format}: median ${median(p).toFixed(0)} ms`;
    }
    console.log(line);
  }
  const model = await app.exec(`const b = tessaryn.book, cards = tessaryn.ws.beats;
    let t = performance.now(); const blocks = b.bookBlocks("Grand roman", "Bench", "card", cards); const runs = performance.now() - t;
    t = performance.now(); const chapters = b.bookChapters("card", b.formatBody, cards); const xhtml = performance.now() - t;
    return [runs, blocks.length, JSON.stringify(blocks).length, xhtml, JSON.stringify(chapters).length]`);
  console.log(
    `page model: blocks ${model[0].toFixed(0)} ms (${model[1]} blocks, ${(model[2] / 1e6).toFixed(1)} MB JSON), ` +
      `EPUB chapters ${model[3].toFixed(0)} ms (${(model[4] / 1e6).toFixed(1)} MB JSON)`,
  );

  // A 300-page manuscript: 108,000 words, one Heading 1 per chapter.
  const manuscript = manuscriptParagraphs(108_000);
  const path = join(dir, "manuscrit-300-pages.docx");
  writeFileSync(path, docxOf(manuscript));
  const opens = [];
  const imports = [];
  for (let run = 0; run < RUNS; run++) {
    let t0 = performance.now();
    await app.driver.findElement(By.id("impDoc")).sendKeys(path);
    await until(() => app.exec("return document.getElementById('docModal').classList.contains('show')"), "dialog", 120000);
    opens.push(performance.now() - t0);
    await app.exec("document.getElementById('save').textContent = ''");
    t0 = performance.now();
    await app.driver.findElement(By.id("docImportBtn")).click();
    await answerBox(app, true);
    await until(async () => (await app.exec("return document.getElementById('save').textContent")) === "document importé ✓", "imported", 120000);
    imports.push(performance.now() - t0);
  }
  console.log(
    `manuscript: ${manuscript.length} paragraphs, 108,000 words (${(statSync(path).size / 1e6).toFixed(1)} MB, stored)`,
  );
  console.log(`import read (choose → dialog shown): median ${median(opens).toFixed(0)} ms over ${RUNS}`);
  console.log(`import (Importer → cartouches saved): median ${median(imports).toFixed(0)} ms over ${RUNS}`);
} finally {
  await app.quit();
  cleanup(app.profile);
}
