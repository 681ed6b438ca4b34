// Time of the formatting engines in the app's own engine: the formatted
// bodies of a whole novel (what the book export pays), of a feature-length
// screenplay, its first guess from plain text, and one keystroke's
// normalising and serialising in a long typed-block text.
//   xvfb-run -a -s "-noreset" node bench/formatting.mjs [proseWords] [screenplayBlocks]
import { cleanup, launch } from "../tests/e2e/harness.js";

const WORDS = Number(process.argv[2]) || 150000;
const BLOCKS = Number(process.argv[3]) || 3000;
const RUNS = 15;

const app = await launch();
try {
  const result = await app.exec(
    `
    const [words, count, runs] = arguments;
    const f = globalThis.tessaryn.formatting;
    const vocab = "le la les un une de du et à pas plus nuit porte l'été dernier rivière « mot » — ville !".split(" ");
    let seed = 11;
    const rnd = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
    const phrase = (n) => Array.from({ length: n }, () => vocab[rnd(vocab.length)]).join(" ");
    // Prose as the area writes it, in 60 cards.
    const prose = [];
    for (let c = 0, per = Math.floor(words / 60); c < 60; c++) {
      let html = "";
      for (let left = per; left > 0; left -= 12) html += "<div>" + phrase(12).replace(/^(\\S+)/, "<b>$1</b>") + "</div>";
      prose.push(html);
    }
    // A screenplay's lines, plain, then typed.
    const lines = [];
    const cycle = ["INT. SALLE " + "– NUIT", "action", "PAUL (off)", "(bas)", "dialog", "COUPE :"];
    for (let k = 0; k < count; k++) {
      const kind = cycle[k % 6];
      lines.push(kind === "action" || kind === "dialog" ? phrase(6 + rnd(20)) : kind);
    }
    const plain = lines.join("\\n");
    const typed = f.blocksToHTML(f.seedBlocks(plain, "scenario"));
    const time = (fn) => {
      const ms = [];
      let out;
      for (let r = 0; r < runs; r++) {
        const t0 = performance.now();
        out = fn(r);
        ms.push(performance.now() - t0);
      }
      ms.sort((a, b) => a - b);
      return { min: ms[0], median: ms[ms.length >> 1], max: ms[ms.length - 1], out };
    };
    // One keystroke in the editor: every direct child checked, then the area serialised.
    const area = document.createElement("div");
    area.className = "rte scripted";
    area.innerHTML = typed;
    document.body.append(area);
    const keystroke = time((r) => {
      area.lastChild.append("x");
      globalThis.tessaryn.script.normalizeScript(area);
      return area.innerHTML.length;
    });
    area.remove();
    return {
      proseChars: prose.reduce((s, x) => s + x.length, 0),
      typedChars: typed.length,
      paras: time((r) => prose.reduce((s, x) => s + f.paras(x + r).length, 0)),
      script: time((r) => f.scriptToXhtml(typed + r, "scenario").length),
      seed: time((r) => f.seedBlocks(plain + r, "scenario").length),
      keystroke,
    };
  `,
    WORDS,
    BLOCKS,
    RUNS,
  );
  const f = (r) => `min ${r.min.toFixed(1)} ms · median ${r.median.toFixed(1)} ms · max ${r.max.toFixed(1)} ms`;
  console.log(`${RUNS} runs each`);
  console.log(`prose bodies of ${WORDS} words in 60 cards (${(result.proseChars / 1e6).toFixed(2)} MB): ${f(result.paras)}`);
  console.log(`script body of ${BLOCKS} blocks (${(result.typedChars / 1e3).toFixed(0)} kB):          ${f(result.script)}`);
  console.log(`first guess of ${BLOCKS} plain lines:                    ${f(result.seed)}`);
  console.log(`keystroke in ${BLOCKS} blocks (normalise + serialise):  ${f(result.keystroke)}`);
} finally {
  await app.quit();
  cleanup(app.profile);
}
