// The PDF book and the print button in the real app: the export dialog
// offers PDF, the file lands in Downloads and poppler reads it; printing goes
// through GTK's print operation (sent to a file by the print settings here).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";
import { childOf, cleanup, until } from "./harness.js";
import { pressKey, screenshotWindow, windowsOf } from "./x11.js";
import { By, awaitDownloads, card, flashIs, start, workspace } from "./workspace-helpers.js";
import { exportThrough } from "./book-helpers.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

const novel = [card("a", "Le départ", { full: "Il pleut." })];

const pdfinfo = (file) => execFileSync("pdfinfo", [file], { encoding: "utf8" });
const pdftext = (file) => execFileSync("pdftotext", [file, "-"], { encoding: "utf8" });

test("a novel leaves as a manuscript PDF and prints through GTK", async () => {
  const cards = [
    card("a", "Le départ", { full: "Il <b>pleut</b> <i>fort</i> sur la ville.<div>Elle attend.</div>" }),
    card("b", "Le retour", { full: "Le train arrive enfin." }),
  ];
  const app = await start(profiles, workspace([{ name: "Roman", file: "roman.js", type: "livre", cards }]), {
    env: { TESSARYN_PRINT_TO_FILE: "" },
  });
  await exportThrough(app, { format: "pdf", author: "Jeanne Dupont", confirm: false });
  assert.equal(await app.driver.findElement(By.id("exPdfLayout")).getText(), "(manuscrit)");
  await app.screenshot("export-dialog-pdf");
  await app.driver.findElement(By.id("exBtn")).click();
  const [name] = await awaitDownloads(app.profile, 1);
  assert.equal(name, "roman.pdf");
  await flashIs(app, "PDF exporté ✓ → dossier Téléchargements");
  const file = join(app.profile.downloads, name);
  assert.match(pdfinfo(file), /Pages:\s+3\n/);
  assert.match(pdfinfo(file), /A4/);
  const text = pdftext(file);
  for (const words of ["environ 100 mots", "Le départ", "Il pleut fort sur la ville.", "Le retour", "Le train arrive enfin."])
    assert.ok(text.includes(words), words);
  assert.ok(text.indexOf("Le départ") < text.indexOf("Le retour"));
  await app.quit();
});

test("the print button prints a screenplay with its title page", async () => {
  const full =
    '<div class="el-scene">INT. CUISINE – NUIT</div><div class="el-action">Marie entre.</div>' +
    '<div class="el-character">Marie</div><div class="el-dialog">Tu es là ?</div>';
  const cards = [card("a", "Ouverture", { full })];
  const app = await start(profiles, workspace([{ name: "Film", file: "film.js", type: "scenario", cards }]));
  const printed = join(app.profile.root, "printed.pdf");
  await app.quit();
  // The same profile again, told where the print settings send the job.
  const again = await start(profiles, undefined, { profile: app.profile, env: { TESSARYN_PRINT_TO_FILE: printed } });
  await exportThrough(again, { format: "pdf", confirm: false });
  assert.equal(await again.driver.findElement(By.id("exPdfLayout")).getText(), "(scénario)");
  await again.driver.findElement(By.css("#exPaper option[value='letter']")).click();
  await again.driver.findElement(By.id("exPrint")).click();
  await flashIs(again, "impression lancée ✓", 20000);
  await until(() => existsSync(printed), "nothing printed");
  const info = pdfinfo(printed);
  assert.match(info, /Pages:\s+2\n/);
  assert.match(info, /612 x 792 pts/);
  const text = pdftext(printed);
  for (const words of ["FILM", "INT. CUISINE – NUIT", "Marie entre.", "MARIE", "Tu es là ?"]) assert.ok(text.includes(words), words);
  // The export itself writes the same layout.
  await again.driver.findElement(By.id("exportBtn")).click();
  await until(() => again.exec("return document.getElementById('exportModal').classList.contains('show')"));
  await again.driver.findElement(By.id("exBtn")).click();
  const [name] = await awaitDownloads(again.profile, 1);
  assert.match(pdfinfo(join(again.profile.downloads, name)), /612 x 792 pts/);
  await again.quit();
});

test("without automation's file, the print button opens GTK's print dialog over the window", async () => {
  const app = await start(profiles, workspace([{ name: "Roman", file: "roman.js", type: "livre", cards: novel }]));
  const pid = childOf(app.child.pid);
  const [main] = windowsOf(pid);
  await exportThrough(app, { format: "pdf", confirm: false });
  // The click returns at once; the dialog runs its own loop while the page waits.
  await app.exec("setTimeout(() => document.getElementById('exPrint').click(), 0)");
  const dialog = await until(() => windowsOf(pid).find((w) => w.transientFor === main.id), "no print dialog", 20000);
  assert.equal(dialog.type, "_NET_WM_WINDOW_TYPE_DIALOG");
  screenshotWindow(dialog.id, "print-dialog");
  pressKey(dialog.id, "Escape");
  await until(() => !windowsOf(pid).some((w) => w.transientFor === main.id), "the print dialog stayed", 10000);
  // Cancelled: nothing printed, nothing said, the sign of the task gone.
  await until(() => app.exec("return document.getElementById('workingSign')?.hidden !== false"), "still working");
  assert.notEqual(await app.exec("return document.getElementById('save').textContent"), "impression lancée ✓");
  await app.quit();
});

test("on a machine without the manuscript font, the book still leaves and the author is told which font stood in", async () => {
  const app = await start(profiles, workspace([{ name: "Roman", file: "roman.js", type: "livre", cards: novel }]), {
    env: { FONTCONFIG_FILE: "" },
  });
  const conf = join(app.profile.root, "fonts.conf");
  writeFileSync(conf, `<?xml version="1.0"?><fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>${app.profile.root}/fc</cachedir></fontconfig>`);
  await app.quit();
  const again = await start(profiles, undefined, { profile: app.profile, env: { FONTCONFIG_FILE: conf } });
  await exportThrough(again, { format: "pdf" });
  const [name] = await awaitDownloads(again.profile, 1);
  const said = /^PDF exporté ✓ → dossier Téléchargements — police « Liberation Serif » absente : remplacée par « DejaVu /;
  await until(async () => said.test(await again.exec("return document.getElementById('save').textContent")), "not told", 10000);
  assert.match(pdfinfo(join(again.profile.downloads, name)), /Pages:\s+2\n/);
  await again.quit();
});
