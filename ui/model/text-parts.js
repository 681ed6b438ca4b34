// A stored text held as the markup of its top-level parts joined with
// nothing between (a script's blocks, a prose text's lines). An edit that
// changes a few parts gives the new text by splicing them in, and its counts
// by difference: what the parts that went counted, what the new ones count.
//
// Counting by difference holds when every part ends a line of its own: a
// part closed by a block tag that the plain text turns into a newline, so no
// word runs from one part into the next, and nothing a part holds can swallow
// the markup after it. Otherwise, or when many parts changed, the whole text
// is counted again.

const LINE_PART = /^<(div|p|li|h[1-6]|blockquote)[\s>/][\s\S]*<\/\1>$/i;
const SWALLOWS = /<plaintext/i;
export const endsItsLine = (part) => LINE_PART.test(part) && !SWALLOWS.test(part);

// Beyond this many parts changed at once, counting them costs more than
// counting the whole text.
const MAX_COUNTED = 64;

// A part's JSON without its quotes. The text's JSON is its parts' joined,
// unless a surrogate pair could straddle two parts (JSON writes a lone half
// as an escape): a part whose ends could be half a pair leaves it unknown.
const body = (part) => JSON.stringify(part).slice(1, -1);
const isHalf = (c) => c >= 0xd800 && c <= 0xdfff;
const pairSafe = (part) => !part || (!isHalf(part.charCodeAt(0)) && !isHalf(part.charCodeAt(part.length - 1)));

// `measure(part)` and `measureWhole(text)` give { words, valid }. What it
// gives: { full, json, jsonEdit, words, valid }, `json` being
// JSON.stringify(full) or null when not known, and `jsonEdit` how it differs
// from the JSON given before: { base, at, removed, insert } (`insert` in
// place of `removed` at `at` in `base`), or null.
export function makeTextParts(measure, measureWhole) {
  let parts = null; // null: nothing read yet
  let bodies = []; // each part's JSON without quotes
  let full = "";
  let json = "";
  let counts = { words: 0, valid: 0 };
  let loose = 0; // parts that do not end their line
  let unsafe = 0; // parts whose ends could be half a surrogate pair
  let jsonEdit = null; // how `json` differs from the one before it

  const looseIn = (list, from, to) => {
    let n = 0;
    for (let k = from; k < to; k++) if (!endsItsLine(list[k])) n++;
    return n;
  };

  const unsafeIn = (list, from, to) => {
    let n = 0;
    for (let k = from; k < to; k++) if (!pairSafe(list[k])) n++;
    return n;
  };
  const result = () => ({ full, json: unsafe ? null : json, jsonEdit: unsafe ? null : jsonEdit, ...counts });

  // After a whole read: `list` joined is `text`, whose counts are `measured`.
  function reset(list, text, measured = measureWhole(text)) {
    parts = list.slice();
    bodies = parts.map(body);
    full = text;
    json = '"' + bodies.join("") + '"';
    jsonEdit = null;
    counts = { words: measured.words, valid: measured.valid };
    loose = looseIn(parts, 0, parts.length);
    unsafe = unsafeIn(parts, 0, parts.length);
    return result();
  }

  // The text and counts once the parts are `list`.
  function update(list) {
    if (parts === null) return reset(list, list.join(""));
    const room = Math.min(parts.length, list.length);
    let head = 0;
    while (head < room && parts[head] === list[head]) head++;
    let tail = 0;
    while (tail < room - head && parts[parts.length - 1 - tail] === list[list.length - 1 - tail]) tail++;
    const oldEnd = parts.length - tail;
    const newEnd = list.length - tail;
    if (head === oldEnd && head === newEnd) return result();

    let at = 0;
    let jsonAt = 1;
    for (let k = 0; k < head; k++) {
      at += parts[k].length;
      jsonAt += bodies[k].length;
    }
    let removed = 0;
    let jsonRemoved = 0;
    for (let k = head; k < oldEnd; k++) {
      removed += parts[k].length;
      jsonRemoved += bodies[k].length;
    }
    const added = list.slice(head, newEnd);
    const addedBodies = added.map(body);
    const text = full.slice(0, at) + added.join("") + full.slice(at + removed);
    const insert = addedBodies.join("");
    jsonEdit = { base: json, at: jsonAt, removed: json.slice(jsonAt, jsonAt + jsonRemoved), insert };
    json = json.slice(0, jsonAt) + insert + json.slice(jsonAt + jsonRemoved);
    unsafe += unsafeIn(added, 0, added.length) - unsafeIn(parts, head, oldEnd);

    const looseAfter = loose - looseIn(parts, head, oldEnd) + looseIn(list, head, newEnd);
    const changed = oldEnd - head + (newEnd - head);
    if (loose || looseAfter || changed > MAX_COUNTED) {
      counts = measureWhole(text);
    } else {
      let words = counts.words;
      let valid = counts.valid;
      for (let k = head; k < oldEnd; k++) {
        const m = measure(parts[k]);
        words -= m.words;
        valid -= m.valid;
      }
      for (const part of added) {
        const m = measure(part);
        words += m.words;
        valid += m.valid;
      }
      counts = { words, valid };
    }
    parts.splice(head, oldEnd - head, ...added);
    bodies.splice(head, oldEnd - head, ...addedBodies);
    full = text;
    loose = looseAfter;
    return result();
  }

  return { reset, update, parts: () => parts };
}
