// Time of one full recount (nwords and valwords over every card) of a
// 150,000-word project, in the app's own engine: what the timeline pays on
// every keystroke.
//   xvfb-run -a -s "-noreset" node bench/measures.mjs [words] [cards]
import { cleanup, launch } from "../tests/e2e/harness.js";

const WORDS = Number(process.argv[2]) || 150000;
const CARDS = Number(process.argv[3]) || 60;
const RUNS = 21;

const app = await launch();
try {
  const result = await app.exec(
    `
    const [words, cards, runs] = arguments;
    const t = globalThis.tessaryn;
    const vocab = "le la les un une de du et à pas plus nuit porte l'été dernier rivière « mot » — ville !".split(" ");
    const green = '<span style="background-color: rgba(157, 194, 58, 0.5);">';
    let seed = 7;
    const rnd = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
    // Rich text as the area writes it: a bare first line, then one div per
    // line, some words in bold or italic, every fifth line validated.
    const fulls = [];
    const per = Math.floor(words / cards);
    for (let c = 0; c < cards; c++) {
      let html = "", left = per, line = 0;
      while (left > 0) {
        const n = Math.min(left, 8 + rnd(10));
        left -= n;
        const ws = [];
        for (let i = 0; i < n; i++) ws.push(vocab[rnd(vocab.length)]);
        if (rnd(4) === 0) ws[0] = "<b>" + ws[0] + "</b>";
        if (rnd(5) === 0) ws[1 % n] = "<i>" + ws[1 % n] + "</i>";
        let text = ws.join(" ");
        if (line % 5 === 4) text = green + text + "</span>";
        html += line === 0 ? text : "<div>" + text + "</div>";
        if (line % 7 === 6) html += "<div><br></div>";
        line++;
      }
      fulls.push(html);
    }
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
    const recount = (list) => list.reduce((s, x) => s + t.nwords(x) + t.valwords(x), 0);
    // Every card's text new to the measures: the first count after a load.
    const fresh = (r, f) => fulls.reduce((s, x) => s + f(x + "<div>passe" + r + "</div>"), 0);
    // A keystroke: one card's text differs from the previous recount.
    let typed = fulls.slice();
    const keystroke = (r) => {
      const k = r % cards;
      typed[k] = typed[k] + "x";
      return recount(typed);
    };
    recount(typed);
    return {
      chars: fulls.reduce((s, x) => s + x.length, 0),
      recount: time((r) => fresh(r, (x) => t.nwords(x) + t.valwords(x))),
      keystroke: time(keystroke),
      nwords: time((r) => fresh(r, t.nwords)),
      valwords: time((r) => fresh(r, t.valwords)),
      toText: time((r) => fresh(r, (x) => t.toText(x).length)),
      words: recount(fulls),
    };
  `,
    WORDS,
    CARDS,
    RUNS,
  );
  const f = (r) => `min ${r.min.toFixed(1)} ms · median ${r.median.toFixed(1)} ms · max ${r.max.toFixed(1)} ms`;
  console.log(`${WORDS} words in ${CARDS} cards, ${(result.chars / 1e6).toFixed(2)} MB of markup, ${RUNS} runs each`);
  console.log(`words + validated words counted: ${result.words}`);
  console.log(`full recount, every text new (nwords + valwords): ${f(result.recount)}`);
  console.log(`full recount after a keystroke (one text new):    ${f(result.keystroke)}`);
  console.log(`  nwords alone:   ${f(result.nwords)}`);
  console.log(`  valwords alone: ${f(result.valwords)}`);
  console.log(`  toText alone:   ${f(result.toText)}`);
} finally {
  await app.quit();
  cleanup(app.profile);
}
