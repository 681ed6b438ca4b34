// The book the publishing benchmarks write and read: a novel in 60
// cartouches, paragraphs of about 90 words with some bold and italic.
export const CHAPTERS = 60;
const WORDS = ["le", "vent", "se", "lève", "sur", "la", "lande", "il", "faut", "tenter", "de", "vivre", "encore", "été", "nuit"];

// Paragraphs of about 90 words, every seventh word bold or italic.
export function paragraphs(words, seed) {
  const out = [];
  let n = seed;
  for (let left = words; left > 0; left -= 90) {
    const ws = [];
    for (let k = 0; k < Math.min(90, left); k++) {
      const w = WORDS[(n = (n * 1103515245 + 12345) >>> 0) % WORDS.length];
      ws.push(k % 7 === 3 ? (k % 2 ? `<b>${w}</b>` : `<i>${w}</i>`) : w);
    }
    out.push(ws.join(" ") + ".");
  }
  return out;
}

export function novel(totalWords) {
  return Array.from({ length: CHAPTERS }, (_, k) => ({
    id: `c_${k}`,
    p: `Partie ${1 + Math.floor(k / 20)}`,
    t: `Chapitre ${k + 1}`,
    s: "[ÉCRIT]",
    full: paragraphs(totalWords / CHAPTERS, k + 1).map((p) => `<p>${p}</p>`).join(""),
  }));
}

// A manuscript of `totalWords` words: one Heading 1 per chapter, plain paragraphs.
export function manuscriptParagraphs(totalWords, seed = 7) {
  const out = [];
  for (let k = 0; k < CHAPTERS; k++) {
    out.push(["Heading1", `Chapitre ${k + 1}`]);
    for (const p of paragraphs(totalWords / CHAPTERS, k + seed)) out.push(["", p.replace(/<\/?[bi]>/g, "")]);
  }
  return out;
}
