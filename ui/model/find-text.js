// The text a stored cartouche text is searched in, and replacing in it
// without touching its markup: only the characters between the tags change,
// so bold, italic and highlights around or inside a match stay as they were.
//
// The searched text is the characters between the tags with their character
// references decoded, a newline wherever a line begins or ends (a block tag
// or a line break) and no-break spaces read as spaces. The editor reads its
// area the same way, so the k-th match here is the k-th match it shows.
import { matchesIn } from "./find-match.js";

const TAG = /<[^>]*>/g;
const LINE_TAG = /<(?:\/?(?:div|p|li|ul|ol|h[1-6]|blockquote|pre|table|tr|td|th)\b|br\b)[^>]*>/gi;
const IS_LINE_TAG = /^<(?:\/?(?:div|p|li|ul|ol|h[1-6]|blockquote|pre|table|tr|td|th)\b|br\b)/i;
const REF = /&(#[xX][0-9a-fA-F]+|#[0-9]+|[a-zA-Z][a-zA-Z0-9]*);/g;
const NAMED = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", nbsp: "\u00a0" };

function decodeRef(whole, body) {
  if (body[0] !== "#") return NAMED[body] ?? whole;
  const code = body[1] === "x" || body[1] === "X" ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10);
  return code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff) ? String.fromCodePoint(code) : whole;
}

const NBSP = /\u00a0/g;
const spaced = (text) => (text.includes("\u00a0") ? text.replace(NBSP, " ") : text);

// What a stored text is searched in (`isMarkup` false for a title, a summary, a note).
export function searchText(value, isMarkup) {
  const s = typeof value === "string" ? value : value == null ? "" : String(value);
  if (!isMarkup || !s.includes("<")) return spaced(isMarkup ? decodeAll(s) : s);
  return spaced(decodeAll(s.replace(LINE_TAG, "\n").replace(TAG, "")));
}

const decodeAll = (s) => (s.includes("&") ? s.replace(REF, decodeRef) : s);

// A run of text between two tags: its place in the markup and in the
// searched text, and, when it holds references, where each of its
// characters starts in the markup.
function runsOf(markup) {
  const runs = [];
  let flat = "";
  let at = 0;
  const addRun = (start, end) => {
    if (end <= start) return;
    const raw = markup.slice(start, end);
    let text = raw;
    let offsets = null;
    if (raw.includes("&")) {
      text = "";
      offsets = [];
      let copied = 0;
      for (const m of raw.matchAll(REF)) {
        for (let k = copied; k < m.index; k++) offsets.push(k);
        text += raw.slice(copied, m.index);
        const decoded = decodeRef(m[0], m[1]);
        for (let k = 0; k < decoded.length; k++) offsets.push(m.index);
        text += decoded;
        copied = m.index + m[0].length;
      }
      for (let k = copied; k < raw.length; k++) offsets.push(k);
      text += raw.slice(copied);
      offsets.push(raw.length);
    }
    runs.push({ start, end, flat: flat.length, text, offsets });
    flat += text;
  };
  for (const m of markup.matchAll(TAG)) {
    addRun(at, m.index);
    if (IS_LINE_TAG.test(m[0])) flat += "\n";
    at = m.index + m[0].length;
  }
  addRun(at, markup.length);
  return { runs, flat: spaced(flat) };
}

// Text put into the markup: always characters, never tags.
export const escText = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(NBSP, "&nbsp;");

function runAt(runs, pos) {
  let lo = 0;
  let hi = runs.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (runs[mid].flat <= pos) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// Replaces matches of `query` in a stored value. `pick`: null for every
// match, or the index of the one to replace. `replacement(matchText)` gives
// the text put in its place. A match over several runs goes into its first
// run, in that run's style; the rest of it is taken out of the others.
// Gives { value, count }: the new value and how many matches were replaced.
export function replaceIn(value, isMarkup, query, replacement, pick = null) {
  const s = typeof value === "string" ? value : value == null ? "" : String(value);
  if (!isMarkup) {
    const text = spaced(s);
    const found = matchesIn(text, query);
    let out = "";
    let copied = 0;
    let count = 0;
    for (let k = 0; k < found.length; k += 2) {
      if (pick !== null && k / 2 !== pick) continue;
      out += s.slice(copied, found[k]) + replacement(s.slice(found[k], found[k + 1]));
      copied = found[k + 1];
      count++;
    }
    return { value: count ? out + s.slice(copied) : s, count };
  }
  const { runs, flat } = runsOf(s);
  const found = matchesIn(flat, query);
  // Edits per run, in order: [from, to, insert] in the run's decoded text.
  const edits = new Map();
  const edit = (r, from, to, insert) => {
    if (!edits.has(r)) edits.set(r, []);
    edits.get(r).push([from, to, insert]);
  };
  let count = 0;
  for (let k = 0; k < found.length; k += 2) {
    if (pick !== null && k / 2 !== pick) continue;
    const [a, b] = [found[k], found[k + 1]];
    let r = runAt(runs, a);
    const first = r;
    const insert = escText(replacement(flat.slice(a, b)));
    for (; r < runs.length && runs[r].flat < b; r++) {
      const run = runs[r];
      const from = Math.max(a - run.flat, 0);
      const to = Math.min(b - run.flat, run.text.length);
      if (to > from || r === first) edit(r, from, to, r === first ? insert : "");
    }
    count++;
  }
  if (!count) return { value: s, count };
  let out = "";
  let copied = 0;
  for (const [r, list] of [...edits].sort((x, y) => x[0] - y[0])) {
    const run = runs[r];
    const raw = (i) => run.start + (run.offsets ? run.offsets[i] : i);
    for (const [from, to, insert] of list) {
      out += s.slice(copied, raw(from)) + insert;
      copied = raw(to);
    }
  }
  return { value: out + s.slice(copied), count };
}
