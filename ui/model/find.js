// Finding across the project: every match in the cartouches' titles,
// summaries and texts, and, when asked, in the notes and the versions; and
// the plan of a replacement. Texts are read where they are kept, one field
// at a time: nothing is copied for searching.
import { countIn, makeQuery, matchesIn, prepare, settle, keepCase } from "./find-match.js";
import { replaceIn, searchText } from "./find-text.js";
import { histOf } from "./versions.js";
import { ensureVersions } from "./card-store.js";
import { NOTES } from "./notes.js";
import { runExpression, stopExpressions } from "../platform/regex-worker.js";

export { makeQuery, searchText, matchesIn };

// Every text searched, read through this one place: the cards' title,
// summary and text, their versions (numbered V1 oldest), then the notes;
// one source at a time, so that a long read (versions kept unread until
// asked) is spread over the search's slices.
// Yields { card, fields } then { note, i, fields }, each field
// { where: "t" | "x" | "full" | "v" | "nt" | "nx", n, value, markup }.
export async function* searchableTexts(cards, { versions = false, notes = false } = {}) {
  for (const card of cards) {
    const fields = [
      { where: "t", value: card.t, markup: false },
      { where: "x", value: card.x, markup: false },
      { where: "full", value: card.full, markup: true },
    ];
    // Versions stay on disk until a search asks for them, one cartouche at a time.
    if (versions && (await ensureVersions([card]))) {
      const hist = histOf(card);
      for (let j = 0; j < hist.length; j++) fields.push({ where: "v", n: hist.length - j, value: hist[j]?.full, markup: true });
    }
    yield { card, fields };
  }
  if (!notes) return;
  for (let i = 0; i < NOTES.length; i++) {
    const note = NOTES[i];
    yield {
      note,
      i,
      fields: [
        { where: "nt", value: note.t, markup: false },
        { where: "nx", value: note.x, markup: false },
      ],
    };
  }
}

const CONTEXT = 40;
// Hits shown with their context; the others are counted.
export const MAX_SHOWN = 100;
// Long enough that a search of the texts runs in one go, short enough that
// the window never waits on a search of the versions.
const SLICE_MS = 40;
// A cartouche whose expression runs longer than this stops the search.
export const BUDGET_MS = 1500;

const yieldNow = () => new Promise((resolve) => setTimeout(resolve, 0));
// The match in its line, up to about 40 characters each side.
function context(text, s, e) {
  const start = text.lastIndexOf("\n", s - 1) + 1;
  const endAt = text.indexOf("\n", e);
  const end = endAt < 0 ? text.length : endAt;
  const from = Math.max(start, s - CONTEXT);
  const to = Math.min(end, e + CONTEXT);
  return {
    before: (from > start ? "…" : "") + text.slice(from, s),
    match: text.slice(s, e),
    after: text.slice(e, to) + (to < end ? "…" : ""),
  };
}

const valueText = (v) => (typeof v === "string" ? v : v == null ? "" : String(v));

// Matches of each field of one source, searched here or, for an expression
// of the author's, in the worker. Gives [{ field, text, found }] or "timeout".
// Past the hits shown (`counting`), a literal query's matches are only counted.
async function sourceMatches(source, query, regex, counting) {
  const texts = source.fields.map((f) => searchText(valueText(f.value), f.markup));
  if (!regex && counting) return source.fields.map((field, k) => ({ field, text: texts[k], count: countIn(texts[k], query) }));
  if (!regex) return source.fields.map((field, k) => ({ field, text: texts[k], found: matchesIn(texts[k], query) }));
  const prepared = texts.map((t) => prepare(t, query));
  const got = await runExpression(query.source, query.flags, prepared.map((p) => p.text), BUDGET_MS);
  if (got.timedOut) return "timeout";
  if (got.empty) query.emptyHit = true;
  return source.fields.map((field, k) => ({ field, text: texts[k], found: settle(prepared[k], got.out[k], query) }));
}

// Searches `cards` (and the notes). `options`: the query's options plus
// { versions, notes }. `current()` says whether this search is still the
// one wanted: a newer keystroke stops it at its next slice (null then).
// Gives { error } or { total, cards, groups, stopped, shown }.
export async function searchProject(q, options, cards, current = () => true) {
  const query = makeQuery(q, options);
  if (query.error) return { error: query.error, empty: query.empty };
  const regex = Boolean(options.regex);
  const groups = [];
  let total = 0;
  let shown = 0;
  let stopped = null;
  let slice = performance.now();
  for await (const source of searchableTexts(cards, options)) {
    if (performance.now() - slice > SLICE_MS) {
      await yieldNow();
      if (!current()) {
        if (regex) stopExpressions();
        return null;
      }
      slice = performance.now();
    }
    const fields = await sourceMatches(source, query, regex, shown >= MAX_SHOWN);
    if (fields === "timeout") {
      stopped = source.card ?? source.note;
      break;
    }
    if (query.emptyHit) return { error: "l'expression trouve du vide : elle ne peut pas servir" };
    let count = 0;
    const hits = [];
    for (const { field, text, found, count: counted } of fields) {
      if (!found) {
        count += counted;
        continue;
      }
      for (let k = 0; k < found.length; k += 2) {
        count++;
        if (shown >= MAX_SHOWN) continue;
        shown++;
        hits.push({ where: field.where, n: field.n, k: k / 2, ...context(text, found[k], found[k + 1]) });
      }
    }
    if (!count) continue;
    total += count;
    groups.push({ card: source.card ?? null, note: source.note ?? null, i: source.i, count, hits });
  }
  if (!current()) return null;
  return { total, cards: groups.filter((g) => g.card).length, groups, stopped, shown };
}

// The fields a replacement may change: a version or a note found is only read.
const WRITABLE = new Set(["t", "x", "full"]);

// Each card's writable fields as they are now, read where the search reads
// them: Map card -> { t, x, full }.
export async function currentValues(cards) {
  const out = new Map();
  for await (const { card, fields } of searchableTexts(cards)) {
    out.set(card, Object.fromEntries(fields.filter((f) => WRITABLE.has(f.where)).map((f) => [f.where, f.value])));
  }
  return out;
}

// What replacing every match of the query in `cards` would do, card by
// card, in slices: [{ card, before, after, count, samples }] where `before`
// and `after` hold the changed fields' values, `samples` the first changes
// as { before, match, replacement, after } for the preview.
// `replacement` is stored as text; `options.keepCase` adapts it to each match.
export async function planReplace(q, options, replacement, cards, current = () => true) {
  const query = makeQuery(q, options);
  if (query.error) return { error: query.error };
  const make = (match) => (options.keepCase ? keepCase(match, replacement) : replacement);
  const plan = [];
  let slice = performance.now();
  for await (const { card, fields } of searchableTexts(cards)) {
    if (performance.now() - slice > SLICE_MS) {
      await yieldNow();
      if (!current()) return null;
      slice = performance.now();
    }
    const entry = { card, before: {}, after: {}, count: 0, samples: [] };
    for (const { where, value: stored, markup } of fields) {
      if (!WRITABLE.has(where)) continue;
      const value = valueText(stored);
      const text = searchText(value, markup);
      const found = matchesIn(text, query);
      if (!found.length) continue;
      for (let k = 0; k < found.length && entry.samples.length < 2; k += 2) {
        const c = context(text, found[k], found[k + 1]);
        entry.samples.push({ ...c, replacement: make(c.match) });
      }
      const done = replaceIn(value, markup, query, make);
      if (!done.count || done.value === value) continue;
      entry.before[where] = stored;
      entry.after[where] = done.value;
      entry.count += done.count;
    }
    if (entry.count) plan.push(entry);
  }
  return { plan, total: plan.reduce((n, e) => n + e.count, 0) };
}

// One match replaced: the k-th of the field `where` of `card`. Gives the new
// value, or null when there is no such match.
export async function replaceOne(q, options, replacement, card, where, k) {
  const query = makeQuery(q, options);
  if (query.error || !WRITABLE.has(where)) return null;
  const value = (await currentValues([card])).get(card)?.[where];
  const make = (match) => (options.keepCase ? keepCase(match, replacement) : replacement);
  const done = replaceIn(valueText(value), where === "full", query, make, k);
  return done.count ? done.value : null;
}
