// A prose project written as Markdown: one file ("#" the title, "##" per
// cartouche, the project's sections a level between them when asked), or
// one file per cartouche. Bold, italic and the validated highlight are
// kept as **, * and ==; every other character the author wrote stays one.
import { readMarkup } from "./markup-lines.js";
import { slug } from "./records.js";

const MARKS = [
  ["h", "=="],
  ["b", "**"],
  ["i", "*"],
];
// Characters CommonMark could read as markup anywhere, and at a line's start.
const INLINE = /[\\`*_[\]<>&=~!|]/g;
const LINE_START = /^(#|[-+]|\d+(?=[.)])|\s+)/;

const escapeText = (t) => t.replace(INLINE, "\\$&");

// One line of runs, its marks nested and hugging the words they mark.
export function writeRuns(runs) {
  const pieces = []; // { t } or { mark, open }
  let open = [];
  for (const run of runs) {
    const want = MARKS.filter(([key]) => run[key]).map(([, m]) => m);
    let keep = 0;
    while (keep < open.length && keep < want.length && open[keep] === want[keep]) keep++;
    for (const m of open.slice(keep).reverse()) pieces.push({ mark: m, open: false });
    for (const m of want.slice(keep)) pieces.push({ mark: m, open: true });
    open = want;
    pieces.push({ t: escapeText(run.t) });
  }
  for (const m of open.slice().reverse()) pieces.push({ mark: m, open: false });
  // Spaces move outside the marks: "** a**" would not be read as bold.
  for (let k = 0; k < pieces.length; k++) {
    const p = pieces[k];
    if (p.mark === undefined) continue;
    if (p.open) {
      const next = pieces.slice(k + 1).find((q) => q.t !== undefined);
      const lead = next?.t.match(/^\s*/)[0];
      if (lead) {
        next.t = next.t.slice(lead.length);
        pieces.splice(k, 0, { t: lead });
        k++;
      }
    } else {
      const before = pieces.slice(0, k).findLast((q) => q.t !== undefined);
      const trail = before?.t.match(/\s*$/)[0];
      if (trail) {
        before.t = before.t.slice(0, before.t.length - trail.length);
        pieces.splice(k + 1, 0, { t: trail });
      }
    }
  }
  const line = pieces.map((p) => (p.t !== undefined ? p.t : p.mark)).join("").trim();
  return line.replace(LINE_START, (m) => (/^\s/.test(m) ? "" : m[0] === "#" || /[-+]/.test(m) ? "\\" + m : m)).replace(/^(\d+)([.)])/, "$1\\$2");
}

// A cartouche's text as Markdown paragraphs: its lines in a row are one
// paragraph with hard breaks; an empty line ends a paragraph.
export function cardMarkdown(full) {
  const paragraphs = [];
  let current = [];
  const end = () => {
    if (current.length) paragraphs.push(current.join("\\\n"));
    current = [];
  };
  for (const block of readMarkup(full)) {
    for (const runs of block.lines) {
      const line = writeRuns(runs);
      if (line === "") end();
      else current.push(line);
    }
    // A typed block is a paragraph of its own.
    if (block.type) end();
  }
  end();
  return paragraphs.join("\n\n");
}

const heading = (level, text) => ("#".repeat(level) + " " + escapeText(String(text ?? "").replace(/[\r\n]+/g, " ").trim())).trimEnd();

// `cards`: { p, t, full }; `options`: { title, sections }.
export function writeMarkdown(cards, options = {}) {
  const parts = [heading(1, options.title)];
  const cardLevel = options.sections ? 3 : 2;
  cards.forEach((card, n) => {
    if (options.sections && (n === 0 || card.p !== cards[n - 1].p)) parts.push(heading(2, card.p));
    parts.push(heading(cardLevel, card.t));
    const body = cardMarkdown(card.full);
    if (body) parts.push(body);
  });
  return parts.join("\n\n") + "\n";
}

// One file per cartouche, in timeline order: "01-titre.md"…, each under its own "#" heading.
export function markdownFiles(cards) {
  const width = Math.max(2, String(cards.length).length);
  return cards.map((card, n) => {
    const name = String(n + 1).padStart(width, "0") + "-" + slug(card.t || "cartouche").slice(0, 60).replace(/-+$/, "") + ".md";
    const body = cardMarkdown(card.full);
    return { name, text: heading(1, card.t) + "\n\n" + (body ? body + "\n" : "") };
  });
}
