// The plain text of a stored `full` value and the word counts every view shows.
import { parseFragment as parse } from "../platform/markup.js";

// White space wherever a text is split or trimmed.
export const WS = "\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff";
const WS_RUN = new RegExp(`[${WS}]+`);
const WS_EDGES = new RegExp(`^[${WS}]+|[${WS}]+$`, "g");
export const trimWS = (text) => text.replace(WS_EDGES, "");

const BR = new RegExp(`<[${WS}]*br[${WS}]*\\/?>`, "gi");
const BLOCK_END = /<\/(div|p|li|h[1-6]|blockquote)>/gi;
const BLOCK = /^(div|p|li|h[1-6]|blockquote)$/i;
const TAG = /<(\/?)([a-zA-Z][^\s/>]*)[^>]*>/g;
// Characters a rich-text area collapses away when they stand alone between blocks.
const INK = /[^ \t\n\r\f]/;

// The area writes the first line of a text bare and the next lines as divs
// ("Un<div>deux</div>"). Such a block gets a newline in front of it whenever
// text stands on its line before it, so that every line shown comes out as a line.
function breakBeforeBlocks(s) {
  let out = "";
  let copied = 0;
  let scanned = 0;
  let inline = false;
  for (const m of s.matchAll(TAG)) {
    if (!inline && INK.test(s.slice(scanned, m.index))) inline = true;
    scanned = m.index + m[0].length;
    const name = m[2].toLowerCase();
    if (name !== "br" && !BLOCK.test(name)) continue;
    if (inline && !m[1] && name !== "br") {
      out += s.slice(copied, m.index) + "\n";
      copied = m.index;
    }
    inline = false;
  }
  return copied ? out + s.slice(copied) : s;
}


export function toText(full) {
  if (full == null || full === "") return "";
  const s = String(full);
  if (!s.includes("<")) return s;
  const marked = breakBeforeBlocks(s).replace(BR, "\n").replace(BLOCK_END, "\n");
  return parse(marked, "text")
    .textContent.replace(/\u00a0/g, " ")
    .replace(/\n{3,}/g, "\n\n")
    .replace(/[ \t]+\n/g, "\n");
}

const countPieces = (text) => {
  const t = trimWS(text);
  return t ? t.split(WS_RUN).length : 0;
};

// The timeline recounts every card at each keystroke while only one text has
// changed: counts are kept per text, up to a bounded amount of text.
const MEMO_CHARS = 16 << 20;
function remembered(measure) {
  const counts = new Map();
  let chars = 0;
  let noted = null; // { full, n }: the last count noted, found without hashing its text
  const remember = (full) => {
    if (typeof full !== "string" || full.length < 256) return measure(full);
    if (noted !== null && full === noted.full) return noted.n;
    let n = counts.get(full);
    if (n !== undefined) {
      counts.delete(full);
      counts.set(full, n);
      return n;
    }
    n = measure(full);
    counts.set(full, n);
    chars += full.length;
    for (const old of counts.keys()) {
      if (chars <= MEMO_CHARS) break;
      counts.delete(old);
      chars -= old.length;
    }
    return n;
  };
  // A count its caller already knows (an editor counting by difference).
  remember.note = (full, n) => {
    if (typeof full === "string" && full.length >= 256 && Number.isInteger(n)) noted = { full, n };
  };
  return remember;
}

export const nwords = remembered((full) => countPieces(toText(full)));

const CLEARED = new Set(["transparent", "rgba(0,0,0,0)"]);
const WS_ALL = new RegExp(`[${WS}]`, "g");
const MAY_HIGHLIGHT = /background|<mark/i;

function insideCounted(el, counted) {
  for (let up = el.parentElement; up; up = up.parentElement) if (counted.has(up)) return true;
  return false;
}

// A validated passage is counted once, even inside another one, and its lines
// split its words exactly as they do in the word count.
export const valwords = remembered((full) => {
  if (full == null) return 0;
  const s = String(full);
  if (!s.includes("<") || !MAY_HIGHLIGHT.test(s)) return 0;
  const counted = new Set();
  let n = 0;
  for (const el of parse(s, "valid").querySelectorAll("span, mark")) {
    if (el.localName === "span" && !(el.getAttribute("style") || "").includes("background")) continue;
    const colour = el.style.backgroundColor.replace(WS_ALL, "");
    if (!colour || CLEARED.has(colour)) continue;
    if (insideCounted(el, counted)) continue;
    counted.add(el);
    n += countPieces(el.firstElementChild ? toText(el.innerHTML) : el.textContent);
  }
  return n;
});

// Counts an editor has worked out for the text it stores, so that the word
// count, the cards and the gauge read them instead of counting the text again.
export function noteMeasures(full, words, valid) {
  nwords.note(full, words);
  valwords.note(full, valid);
}
