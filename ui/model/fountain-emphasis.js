// Fountain's emphasis: *italic*, **bold**, ***both***, _underline_ (read,
// not kept), with \* and \_ for the characters themselves (and \\, \[, \]
// and \/, so that an author's "[[" or "/*" is never taken for a note or a
// boneyard). A line is read
// in one pass: delimiters that never close stay characters, so an unclosed
// or endlessly nested line costs no more than any other.
import { mergeRuns } from "./markup-lines.js";

const PIECES = /\\([*_\\[\]/^~<])|(\*+)|(_)|([^*_\\]+|\\)/g;

// One line of Fountain as runs { t, b, i, h }.
export function readEmphasis(line) {
  if (!/[*_\\]/.test(line)) return line ? [{ t: line, b: false, i: false, h: false }] : [];
  const pieces = []; // { t } text, or { ch, k } a delimiter of k characters
  for (const m of line.matchAll(PIECES)) {
    if (m[1] !== undefined) pieces.push({ t: m[1] });
    else if (m[2] !== undefined) pieces.push({ ch: "*", k: m[2].length });
    else if (m[3] !== undefined) pieces.push({ ch: "_", k: 1 });
    else pieces.push({ t: m[4] });
  }
  // Match openers and closers; a run of stars may close one and open another.
  const parts = []; // { t } or { open|close: "i"|"b"|"bi"|"u" }
  const stack = []; // open delimiters: index into parts
  const openOf = { "*": 0, _: 0 };
  const kindOf = (ch, k) => (ch === "_" ? "u" : k === 1 ? "i" : k === 2 ? "b" : "bi");
  const closeTo = (ch) => {
    for (let s = stack.length - 1; s >= 0; s--) {
      const opener = parts[stack[s]];
      if (opener.ch !== ch) continue;
      // Openers above it never close: they are characters.
      for (const dropped of stack.splice(s + 1)) {
        parts[dropped].t = parts[dropped].raw;
        openOf[parts[dropped].ch]--;
      }
      stack.pop();
      openOf[ch]--;
      return opener;
    }
    return null;
  };
  for (const piece of pieces) {
    if (piece.t !== undefined) {
      parts.push({ t: piece.t });
      continue;
    }
    let n = piece.k;
    while (n > 0) {
      const top = openOf[piece.ch] ? parts[stack.findLast((s) => parts[s].ch === piece.ch)] : null;
      if (top && top.k <= n) {
        closeTo(piece.ch);
        top.open = kindOf(piece.ch, top.k);
        parts.push({ close: top.open });
        n -= top.k;
      } else {
        const k = piece.ch === "_" ? 1 : Math.min(n, 3);
        stack.push(parts.length);
        parts.push({ ch: piece.ch, k, raw: piece.ch.repeat(k) });
        openOf[piece.ch]++;
        n -= k;
      }
    }
  }
  for (const s of stack) parts[s].t = parts[s].raw;
  const runs = [];
  let b = 0;
  let i = 0;
  for (const part of parts) {
    if (part.t !== undefined && !part.open) runs.push({ t: part.t, b: b > 0, i: i > 0, h: false });
    const kind = part.open || part.close;
    if (!kind) continue;
    const step = part.open ? 1 : -1;
    if (kind.includes("b")) b += step;
    if (kind.includes("i")) i += step;
  }
  return mergeRuns(runs);
}

// The author's characters that Fountain would read as marks.
export const escapeMarks = (text) =>
  text
    .replace(/[\\*_]/g, "\\$&")
    .replace(/(?<=\[)\[/g, "\\[")
    .replace(/(?<=\])\]/g, "\\]");

// A line written by escapeMarks, as the author wrote it.
export const plainOf = (line) => readEmphasis(line).map((r) => r.t).join("");

// Runs as Fountain: each run carries its own marks, and the characters
// Fountain would read as marks are escaped.
export function writeEmphasis(runs) {
  return runs
    .map((run) => {
      const t = escapeMarks(run.t);
      if (!t.trim()) return t;
      const mark = run.b && run.i ? "***" : run.b ? "**" : run.i ? "*" : "";
      // Marks hug the words: spaces stay outside them.
      const lead = t.match(/^\s*/)[0];
      const trail = t.match(/\s*$/)[0];
      return lead + mark + t.slice(lead.length, t.length - trail.length) + mark + trail;
    })
    .join("")
    // A slash beside a star would open or close a boneyard; a tilde first, a lyric.
    .replace(/\/(?=\*)|(?<=\*)\//g, "\\/")
    .replace(/^~/, "\\~");
}
