// A manuscript's paragraphs ({ text, level }) turned into cartouches: where
// cartouches begin, which headings name sections, each card's summary.
import { cardId } from "./records.js";
import { plainToMarkup } from "./text-form.js";

// The paragraphs of the last file read, held from reading until imported.
let held = null;
export const holdDocParas = (paragraphs) => (held = paragraphs);
export const heldDocParas = () => held;
export const forgetDocParas = () => (held = null);

export const OPENING = "Ouverture";
export const DEFAULT_MARKER = "Chapitre";
const SUMMARY_CHARS = 140;
const WS_RUN = /[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]+/g;

// At most `n` UTF-16 units, never ending inside a surrogate pair.
export function cut(text, n) {
  const s = text.slice(0, n);
  return /[\ud800-\udbff]$/.test(s) ? s.slice(0, -1) : s;
}

// Heading level -> number of its paragraphs that hold text, levels in increasing order.
export function docLevels(paragraphs) {
  const counts = new Map();
  for (const p of paragraphs) if (p.level > 0 && p.text) counts.set(p.level, (counts.get(p.level) || 0) + 1);
  return new Map([...counts].sort((a, b) => a[0] - b[0]));
}

// The level with the most headings, the lowest on a tie; 0 when there is none.
export function busiestLevel(levels) {
  let best = 0;
  for (const [level, count] of levels) if (!best || count > levels.get(best)) best = level;
  return best;
}

export function summaryOf(body) {
  const flat = body.replace(WS_RUN, " ");
  return cut(flat, SUMMARY_CHARS) + (body.length > SUMMARY_CHARS ? "…" : "");
}

// The body is the document's text: stored as the editor's markup, so that a
// "<" or "&" of the manuscript stays a character.
function card(section, title, lines, ts) {
  const body = lines.join("\n\n").trim();
  const full = plainToMarkup(body);
  return {
    id: cardId(),
    p: section,
    t: title,
    r: "",
    s: "[ÉCRIT]",
    x: summaryOf(body),
    full,
    hist: full ? [{ ts, full }] : [],
  };
}

// `options`: { mode: "level", level, sectionLevel } or { mode: "marker", marker }.
export function buildFromDoc(paragraphs, options, ts = Date.now()) {
  const marker = String(options.marker ?? "").toLowerCase();
  const sectionLevel = options.mode === "level" ? Number(options.sectionLevel) || 0 : 0;
  const startsCard = (p) =>
    options.mode === "marker" ? p.text.trimStart().toLowerCase().startsWith(marker) : p.level === options.level;

  const opening = [];
  const found = []; // { section, title, lines }
  let section = "I";
  for (const p of paragraphs) {
    if (!p.text) continue;
    if (sectionLevel > 0 && p.level === sectionLevel) section = p.text;
    else if (startsCard(p)) found.push({ section, title: p.text, lines: [] });
    else (found.length ? found[found.length - 1].lines : opening).push(p.text);
  }
  const cards = found.map((c) => card(c.section, c.title, c.lines, ts));
  if (opening.length) cards.unshift(card("I", OPENING, opening, ts));
  return cards;
}
