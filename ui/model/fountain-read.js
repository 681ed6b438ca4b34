// A Fountain screenplay read into its elements, following the public
// syntax: title page, scene headings (forced with "." and numbered #1#),
// action (forced "!"), characters (forced "@", extensions, dual "^"),
// parentheticals, dialogue, transitions (forced ">", centred "> <"), page
// breaks, sections, synopses, notes and the boneyard.
import { plainOf, readEmphasis } from "./fountain-emphasis.js";
import { trimLines, trimRuns } from "./markup-lines.js";

// Scene headings begin with one of these, followed by a full stop or a space.
export const SCENE_START = /^(?:INT\.?\/EXT|INT\/EXT|INT|EXT|EST|I\/E)[. ]/i;
// The title page's keys: a script that opens on "FADE IN:" has no title page.
const TITLE_KEY =
  /^(title|credit|authors?|source|draft date|date|contact(?: info)?|notes|copyright|revision|watermark|font|tl|tc|tr|cc|bl|br|header|footer):[ \t]*(.*)$/i;
const PAGE_BREAK = /^={3,}$/;
const FORCED_SCENE = /^\.[^.\s]/;
const LETTER = /\p{L}/u;
const LOWER = /\p{Ll}/u;
const EXTENSIONS = /\([^)]*\)/g;
// Where a boneyard or a note was cut out; the file's own such characters go first.
const BONE = "\u0000";
const NOTE = "\u0001";
const MARKS = /[\u0000\u0001]/g;

// A character cue as Fountain reads it: upper case (extensions aside), with a letter.
export function looksLikeCue(text) {
  const name = text.replace(/\^$/, "").replace(EXTENSIONS, "").trim();
  return name !== "" && LETTER.test(name) && !LOWER.test(name);
}

// A transition as Fountain reads it unforced: upper case, ending in "TO:".
export const looksLikeTransition = (text) => /TO:$/.test(text) && !LOWER.test(text);

// Cuts out /* … */ and [[ … ]] (a closing mark found with indexOf, so an
// unclosed one costs one search). What goes is marked so that a line left
// empty by it disappears instead of ending a paragraph.
function cutOut(text, openMark, closeMark, found, mark) {
  let out = "";
  let from = 0;
  for (;;) {
    const start = text.indexOf(openMark, from);
    if (start < 0) break;
    const end = text.indexOf(closeMark, start + openMark.length);
    if (end < 0) break; // never closed: left as the author's text
    out += text.slice(from, start) + mark;
    found.push(text.slice(start + openMark.length, end));
    from = end + closeMark.length;
  }
  return out + text.slice(from);
}

function titlePage(lines) {
  const entries = [];
  let at = 0;
  if (!TITLE_KEY.test(lines[0] ?? "")) return { entries, next: 0 };
  for (; at < lines.length && lines[at].trim() !== ""; at++) {
    const m = TITLE_KEY.exec(lines[at]);
    if (m && !/^\s/.test(lines[at])) entries.push({ key: m[1].trim().toLowerCase(), value: m[2].trim() });
    else if (entries.length) {
      const last = entries[entries.length - 1];
      last.value = (last.value ? last.value + "\n" : "") + lines[at].trim();
    }
  }
  return { entries, next: at };
}

const block = (type, lines) => ({ kind: "block", type, lines: trimLines(lines.map((line) => trimRuns(readEmphasis(line)))) });

// The text of a decoded file → { title: { key: value }, elements, notes, boneyard }.
// Elements: { kind: "section", level, text }, { kind: "synopsis", text },
// { kind: "page" }, { kind: "note", text } where a note stood, and
// { kind: "block", type, lines } with each line a list of runs.
export function readFountain(source) {
  const bones = [];
  const notes = [];
  let text = String(source ?? "")
    .replace(MARKS, "")
    .replace(/\r\n?/g, "\n")
    .replace(/\t/g, "    ");
  text = cutOut(text, "/*", "*/", bones, BONE);
  text = cutOut(text, "[[", "]]", notes, NOTE);
  const lines = [];
  const noteLines = []; // { line, index }: the line each note stood before
  for (const raw of text.split("\n")) {
    if (!raw.includes(BONE) && !raw.includes(NOTE)) {
      lines.push(raw);
      continue;
    }
    const line = raw.replace(MARKS, "");
    const count = raw.split(NOTE).length - 1;
    for (let n = 0; n < count; n++) noteLines.push({ line: lines.length, index: noteLines.length });
    if (line.trim() !== "") lines.push(line);
  }

  const { entries, next } = titlePage(lines);
  const title = {};
  for (const { key, value } of entries) if (!Object.hasOwn(title, key)) title[key] = value;

  const elements = [];
  const blank = lines.map((l) => l.trim() === "");
  const blankAt = (k) => k < next || k >= lines.length || blank[k];
  let noteIndex = 0;
  const notesBefore = (k) => {
    while (noteIndex < noteLines.length && noteLines[noteIndex].line <= k) {
      elements.push({ kind: "note", text: notes[noteLines[noteIndex].index].trim() });
      noteIndex++;
    }
  };
  let k = next;
  while (k < lines.length) {
    notesBefore(k);
    const line = lines[k].trim();
    if (line === "") {
      k++;
      continue;
    }
    const blankBefore = blankAt(k - 1);
    const blankAfter = blankAt(k + 1);
    if (PAGE_BREAK.test(line)) {
      elements.push({ kind: "page" });
      k++;
      continue;
    }
    if (line.startsWith("#")) {
      const level = line.match(/^#+/)[0].length;
      elements.push({ kind: "section", level, text: plainOf(line.slice(level).trim()) });
      k++;
      continue;
    }
    if (line.startsWith("=")) {
      elements.push({ kind: "synopsis", text: plainOf(line.slice(1).trim()) });
      k++;
      continue;
    }
    if (FORCED_SCENE.test(line) || (blankBefore && blankAfter && SCENE_START.test(line))) {
      elements.push(block("scene", [line.startsWith(".") ? line.slice(1).trim() : line]));
      k++;
      continue;
    }
    if (line.startsWith(">") && line.endsWith("<") && !line.endsWith("\\<") && line.length > 1) {
      elements.push(block("action", [line.slice(1, -1).trim()]));
      k++;
      continue;
    }
    if (line.startsWith(">")) {
      elements.push(block("transition", [line.slice(1).trim()]));
      k++;
      continue;
    }
    if (!line.startsWith("!") && blankBefore && blankAfter && looksLikeTransition(line)) {
      elements.push(block("transition", [line]));
      k++;
      continue;
    }
    const forcedCue = line.startsWith("@") && line.slice(1).trim() !== "";
    if (forcedCue || (!line.startsWith("!") && blankBefore && !blankAfter && looksLikeCue(line))) {
      const cue = (forcedCue ? line.slice(1) : line).trim().replace(/\s*(?<!\\)\^$/, "");
      elements.push(block("character", [cue]));
      k = dialogue(lines, k + 1, elements, notesBefore);
      continue;
    }
    // Action: the paragraph up to the next blank line.
    const paragraph = [];
    while (k < lines.length && (lines[k].trim() !== "" || lines[k] === "  ")) {
      notesBefore(k);
      let l = lines[k].trim();
      if (paragraph.length === 0 && l.startsWith("!")) l = l.slice(1);
      else if (l.startsWith("~")) l = l.slice(1).trim();
      paragraph.push(l);
      k++;
    }
    elements.push(block("action", paragraph));
  }
  notesBefore(Infinity);
  // A mark alone ("!", "@", ">") makes an element of nothing: there is none.
  const kept = elements.filter((e) => e.kind !== "block" || e.lines.length);
  return { title, elements: kept, notes: notes.map((n) => n.trim()), boneyard: bones.length };
}

// Dialogue after a cue: parentheticals, speech lines (one block until a
// parenthetical or a line of two spaces), up to the first blank line.
function dialogue(lines, k, elements, notesBefore) {
  let speech = null;
  const flush = () => {
    if (speech) elements.push(block("dialog", speech));
    speech = null;
  };
  while (k < lines.length && (lines[k].trim() !== "" || lines[k] === "  ")) {
    notesBefore(k);
    const raw = lines[k];
    const line = raw.trim();
    if (raw === "  ") flush();
    else if (line.startsWith("(") && line.endsWith(")")) {
      flush();
      elements.push(block("paren", [line]));
    } else (speech ??= []).push(line);
    k++;
  }
  flush();
  return k;
}
