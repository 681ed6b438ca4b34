// JSON exchange and language switch figures on a large project: 40
// cartouches with 25 versions each (about 25 MB as an export file).
//   TESSARYN_BUILD=build xvfb-run -a -s "-screen 0 1920x1200x24 -ac -noreset" node bench/exchange.mjs
// Import: from choosing the file to the new project shown and its cards
// committed. Export: from the menu command to the file written. Switch:
// the page's own time for setLang (sweep back to French, then to English).
import { mkdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { cleanup, downloads, launch, until } from "../tests/e2e/harness.js";
import { card, chooseJson, menu } from "../tests/e2e/workspace-helpers.js";

const RUNS = Number(process.env.RUNS || 3);

function bigProject() {
  const paragraph = "Le vent se lève sur la lande, il faut tenter de vivre — « encore ». ".repeat(12);
  const text = (k, v) => `<p>${k}.${v} ${paragraph.repeat(30)}</p>`;
  const cards = Array.from({ length: 40 }, (_, k) =>
    card(`c_big_${k}`, `Chapitre ${k + 1}`, {
      full: text(k, 99),
      hist: Array.from({ length: 25 }, (_, v) => ({ ts: 1700000000000 - v * 60000, full: text(k, v) })),
    }),
  );
  return { title: "Gros roman", type: "livre", cards };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const app = await launch({ width: 1400, height: 900 });
try {
  const dir = join(app.profile.root, "files");
  mkdirSync(dir, { recursive: true });
  const path = join(dir, "gros.json");
  writeFileSync(path, JSON.stringify(bigProject(), null, 2));
  const mb = (statSync(path).size / 1e6).toFixed(1);

  const imports = [];
  const exports = [];
  for (let run = 0; run < RUNS; run++) {
    const target = run === 0 ? "gros-roman.js" : `gros-roman-${run + 1}.js`;
    await app.exec(`const s = document.getElementById('projSel'); s.value = 'nouveau-projet.js'; s.dispatchEvent(new Event('change'))`);
    let t0 = performance.now();
    await chooseJson(app, path);
    await until(async () => (await app.exec("return tessaryn.ws.PROJ_FILE")) === target, "imported", 120000);
    await app.exec("return globalThis.__tessarynFlush()");
    imports.push(performance.now() - t0);

    const before = downloads(app.profile).length;
    t0 = performance.now();
    await menu(app, "pmExpJson");
    await until(() => downloads(app.profile).length > before, "exported", 120000);
    exports.push(performance.now() - t0);
  }

  const switches = [];
  for (let run = 0; run < 2 * RUNS; run++) {
    switches.push(
      await app.exec(`const t = performance.now(); tessaryn.setLang(tessaryn.lang() === 'en' ? 'fr' : 'en'); return performance.now() - t;`),
    );
  }
  const nodes = await app.exec("return document.getElementsByTagName('*').length");
  console.log(`project file: ${mb} MB, 40 cartouches × 25 versions`);
  console.log(`import (choose → shown and committed): median ${median(imports).toFixed(0)} ms over ${RUNS}`);
  console.log(`export (menu → file written): median ${median(exports).toFixed(0)} ms over ${RUNS}`);
  console.log(`language switch, page work (${nodes} elements): median ${median(switches).toFixed(1)} ms over ${switches.length}`);
} finally {
  await app.quit();
  cleanup(app.profile);
}
