// Finding a query in a plain text: the query turned into one expression
// (match case, whole words, accents ignored, or the author's own expression),
// the matches it finds, and a replacement that keeps the case of the match.

// A word is made of letters, digits and the underscore, in any script: an
// apostrophe, a hyphen or a dash ends it ("l'homme" holds "homme").
const WORD = "[\\p{L}\\p{N}\\p{M}_]";
const LIGATURES = { œ: "oe", Œ: "OE", æ: "ae", Æ: "AE" };
const MARKS = /\p{M}+/gu;
const ASCII = /^[\x00-\x7f]*$/;
const foldCache = new Map();

function foldChar(ch) {
  let out = foldCache.get(ch);
  if (out === undefined) {
    out = LIGATURES[ch] ?? ch.normalize("NFD").replace(MARKS, "");
    foldCache.set(ch, out);
  }
  return out;
}

// The text with accents and ligatures taken off (é → e, œ → oe), and where
// each of its characters came from: map[i] is the index in `text` of the
// folded character i; map[folded.length] is text.length. `map` is null when
// nothing changed.
export function fold(text) {
  if (ASCII.test(text)) return { text, map: null };
  let out = "";
  const map = [];
  let changed = false;
  for (let i = 0; i < text.length; ) {
    const cp = text.codePointAt(i);
    const ch = String.fromCodePoint(cp);
    const f = cp < 0x80 ? ch : foldChar(ch);
    if (f !== ch) changed = true;
    for (let k = 0; k < f.length; k++) map.push(i);
    out += f;
    i += ch.length;
  }
  if (!changed) return { text, map: null };
  map.push(text.length);
  return { text: out, map };
}

const SPECIAL = /[.*+?^${}()|[\]\\/]/g;
const escapeRe = (s) => s.replace(SPECIAL, "\\$&");

// The author's query as one expression, or why it cannot be one.
// `options`: { matchCase, wholeWord, ignoreAccents, regex }.
// Gives { re, folds } or { error, empty }.
export function makeQuery(q, options = {}) {
  const text = String(q ?? "");
  if (!text) return { error: "rien à chercher", empty: true };
  let source = options.regex ? text : escapeRe(text);
  if (options.ignoreAccents) source = fold(source).text;
  // Whole words are checked at each match's edges: a look-behind for a
  // letter of any script makes the engine ten times slower.
  const words = Boolean(options.wholeWord);
  if (words && options.regex) source = `(?:${source})`;
  const flags = "gu" + (options.matchCase ? "" : "i");
  let re;
  try {
    re = new RegExp(source, flags);
  } catch (e) {
    return { error: "expression invalide : " + String(e?.message ?? e).replace(/^Invalid regular expression: /, "") };
  }
  if (new RegExp(source, flags.replace("g", "")).test("")) return { error: "l'expression trouve du vide : elle ne peut pas servir" };
  return { re, folds: Boolean(options.ignoreAccents), words, literal: !options.regex, source, flags };
}

// A match never runs across a line: lines are separate paragraphs.
const CROSSES_LINE = /\n/;
const WORD_BEFORE = new RegExp(WORD + "$", "u");
const WORD_AFTER = new RegExp("^" + WORD, "u");
// Whether the match at [s, e) of `text` stands as whole words.
const standsAlone = (text, s, e) => !WORD_BEFORE.test(text.slice(Math.max(0, s - 2), s)) && !WORD_AFTER.test(text.slice(e, e + 2));

// The matches of `query` in `text`: a flat list [start, end, start, end, …]
// in `text`'s own indices. `emptyHit` is set on the query when the
// expression matched nothing at some place (it is refused then).
export function matchesIn(text, query) {
  const out = [];
  if (!text) return out;
  const { text: hay, map } = query.folds ? fold(text) : { text, map: null };
  const re = query.re;
  re.lastIndex = 0;
  let m;
  while ((m = re.exec(hay)) !== null) {
    if (m[0].length === 0) {
      query.emptyHit = true;
      re.lastIndex++;
      continue;
    }
    if (CROSSES_LINE.test(m[0])) continue;
    const s = m.index;
    const e = s + m[0].length;
    if (query.words && !standsAlone(hay, s, e)) {
      // A shorter match may start inside this one ("aJean Jean" for "Jean").
      re.lastIndex = s + 1;
      continue;
    }
    out.push(map ? map[s] : s, map ? map[e] : e);
  }
  return out;
}

const LETTERS = /\p{L}/gu;

// The replacement in the case of the match: JEAN → JULIEN, Jean → Julien,
// jean → julien; any other mix leaves the replacement as typed.
export function keepCase(match, replacement) {
  const letters = (match.match(LETTERS) || []).join("");
  if (!letters || !replacement) return replacement;
  const upper = letters.toUpperCase();
  const lower = letters.toLowerCase();
  if (upper === lower) return replacement;
  if (letters.length > 1 && letters === upper) return replacement.toUpperCase();
  if (letters === lower) return replacement.toLowerCase();
  const first = letters[0];
  if (first === first.toUpperCase() && letters.slice(1) === letters.slice(1).toLowerCase()) {
    const at = replacement.search(/\p{L}/u);
    if (at < 0) return replacement;
    return replacement.slice(0, at) + replacement[at].toUpperCase() + replacement.slice(at + 1);
  }
  return replacement;
}

// The same, in two halves, for an expression run elsewhere (a worker): the
// text as the expression reads it, then the positions it gave, filtered and
// put back in the text's own indices.
export function prepare(text, query) {
  return query.folds ? fold(text) : { text, map: null };
}

export function settle(prepared, raw, query) {
  const out = [];
  const { text, map } = prepared;
  for (let k = 0; k < raw.length; k += 2) {
    const [s, e] = [raw[k], raw[k + 1]];
    if (text.slice(s, e).includes("\n")) continue;
    if (query?.words && !standsAlone(text, s, e)) continue;
    out.push(map ? map[s] : s, map ? map[e] : e);
  }
  return out;
}

// How many matches, when their places are not needed: the engine counts a
// literal query's matches by itself, much faster than one call per match.
export function countIn(text, query) {
  if (!text) return 0;
  if (query.words || query.literal !== true) return matchesIn(text, query).length / 2;
  const hay = query.folds ? fold(text).text : text;
  return hay.match(query.re)?.length ?? 0;
}
