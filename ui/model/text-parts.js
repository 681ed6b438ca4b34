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

// `measure(part)` and `measureWhole(text)` give { words, valid }. What it
// gives: { full, words, valid }.
export function makeTextParts(measure, measureWhole) {
  let parts = null; // null: nothing read yet
  let full = "";
  let counts = { words: 0, valid: 0 };
  let loose = 0; // parts that do not end their line

  const looseIn = (list, from, to) => {
    let n = 0;
    for (let k = from; k < to; k++) if (!endsItsLine(list[k])) n++;
    return n;
  };

  const result = () => ({ full, ...counts });

  // After a whole read: `list` joined is `text`, whose counts are `measured`.
  function reset(list, text, measured = measureWhole(text)) {
    parts = list.slice();
    full = text;
    counts = { words: measured.words, valid: measured.valid };
    loose = looseIn(parts, 0, parts.length);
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
    for (let k = 0; k < head; k++) at += parts[k].length;
    let removed = 0;
    for (let k = head; k < oldEnd; k++) removed += parts[k].length;
    const added = list.slice(head, newEnd);
    const text = full.slice(0, at) + added.join("") + full.slice(at + removed);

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
    full = text;
    loose = looseAfter;
    return result();
  }

  return { reset, update, parts: () => parts };
}
