// A cartouche's stored markup read as lines of formatted runs, and runs
// written back as that markup, without a page: the plain-text exchanges
// (Fountain, Markdown) read and write cards in node as in the page. Only
// what the editors write is understood: blocks (div, p…), line breaks, bold,
// italic and the validated highlight; every other element passes its text.
import { esc } from "./esc.js";

const BLOCK = new Set(["div", "p", "li", "blockquote", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol"]);
const BOLD = new Set(["b", "strong"]);
const ITALIC = new Set(["i", "em"]);
const VOID = new Set(["br", "img", "hr", "wbr", "input", "meta", "link"]);
const TOKEN = /<(\/?)([a-zA-Z][a-zA-Z0-9]*)((?:[^>"']|"[^"]*"|'[^']*')*)>|<!--[\s\S]*?-->|([^<]+|<)/g;
const TYPE_CLASS = /\bclass\s*=\s*"el-([a-z]+)"/i;
const BACKGROUND = /background(?:-color)?\s*:\s*([^;"]+)/i;
const CLEARED = new Set(["transparent", "rgba(0,0,0,0)", "initial", "inherit", "none"]);

const NAMED = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", nbsp: "\u00a0" };
function decode(text) {
  if (!text.includes("&")) return text;
  return text.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (all, name) => {
    if (name[0] !== "#") return Object.hasOwn(NAMED, name.toLowerCase()) ? NAMED[name.toLowerCase()] : all;
    const code = name[1] === "x" || name[1] === "X" ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
    return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : "\ufffd";
  });
}

const highlighted = (attrs) => {
  const m = BACKGROUND.exec(attrs);
  return Boolean(m) && !CLEARED.has(m[1].replace(/\s+/g, "").toLowerCase());
};

// Adjacent runs of the same form become one; empty runs go.
export function mergeRuns(runs) {
  const out = [];
  for (const run of runs) {
    if (!run.t) continue;
    const last = out[out.length - 1];
    if (last && last.b === run.b && last.i === run.i && last.h === run.h) last.t += run.t;
    else out.push({ t: run.t, b: run.b, i: run.i, h: run.h });
  }
  return out;
}

export const runsText = (runs) => runs.map((r) => r.t).join("");

// A block's lines without empty lines at its two ends.
export function trimLines(lines) {
  let from = 0;
  let to = lines.length;
  while (from < to && !lines[from].length) from++;
  while (to > from && !lines[to - 1].length) to--;
  return lines.slice(from, to);
}

// A line's runs without white space at its two ends.
export function trimRuns(runs) {
  if (!runs.length) return runs;
  runs[0].t = runs[0].t.replace(/^\s+/, "");
  runs[runs.length - 1].t = runs[runs.length - 1].t.replace(/\s+$/, "");
  return runs.filter((r) => r.t !== "");
}

// The text's top-level blocks, in order: { type, lines }, `type` the typed
// block's element type ("scene", "dialog"…) or null for a prose line, and
// `lines` its lines (split at line breaks and inner blocks), each a list of
// runs { t, b, i, h }. A prose text gives one block per line.
export function readMarkup(full) {
  const text = full == null ? "" : String(full);
  const blocks = [];
  let block = null; // the open top-level block
  let line = [];
  let depth = 0; // of block elements
  const inline = []; // open inline elements: { name, b, i, h }
  const form = () => {
    let b = false;
    let i = false;
    let h = false;
    for (const e of inline) {
      b ||= e.b;
      i ||= e.i;
      h ||= e.h;
    }
    return { b, i, h };
  };
  const open = (type) => {
    block = { type, lines: [] };
    line = [];
  };
  const endLine = () => {
    if (!block) open(null);
    block.lines.push(mergeRuns(line));
    line = [];
  };
  const close = () => {
    if (!block) return;
    // A line break ending a block only holds it open ("<div>a<br></div>").
    if (line.length || !block.lines.length) endLine();
    blocks.push({ type: block.type, lines: block.lines });
    block = null;
    line = [];
  };
  for (const m of text.matchAll(TOKEN)) {
    const [, slash, rawName, attrs, chars] = m;
    if (chars !== undefined) {
      if (!block) open(null);
      line.push({ t: decode(chars).replace(/[\r\n\t]+/g, " "), ...form() });
      continue;
    }
    if (!rawName) continue; // a comment
    const name = rawName.toLowerCase();
    if (name === "br") {
      if (!block) open(null);
      endLine();
      continue;
    }
    if (BLOCK.has(name)) {
      if (slash) {
        depth = Math.max(0, depth - 1);
        if (depth === 0) close();
        else if (line.length) endLine();
      } else {
        if (depth === 0) {
          close();
          const typed = TYPE_CLASS.exec(attrs);
          open(typed ? typed[1].toLowerCase() : null);
        } else if (line.length) endLine();
        depth++;
      }
      continue;
    }
    if (VOID.has(name)) continue;
    if (slash) {
      const at = inline.findLastIndex((e) => e.name === name);
      if (at >= 0) inline.splice(at, 1);
    } else {
      inline.push({ name, b: BOLD.has(name), i: ITALIC.has(name), h: name === "mark" || highlighted(attrs) });
    }
  }
  close();
  return blocks;
}

// The validated highlight as the editor writes it.
export const HIGHLIGHT_OPEN = '<span style="background-color: rgba(157, 194, 58, 0.5);">';

// Runs as the editor's inline markup: the author's "<", ">" and "&" stay characters.
export function runsToMarkup(runs) {
  return runs
    .map((run) => {
      let s = esc(run.t);
      if (run.i) s = "<i>" + s + "</i>";
      if (run.b) s = "<b>" + s + "</b>";
      if (run.h) s = HIGHLIGHT_OPEN + s + "</span>";
      return s;
    })
    .join("");
}

// Lines of runs as the content of one block: joined by line breaks; an empty block holds one.
export function linesToMarkup(lines) {
  const inner = lines.map(runsToMarkup).join("<br>");
  return inner || "<br>";
}

// A typed block as stored: its class and content.
export const typedBlockMarkup = (type, lines) => `<div class="el-${type}">${linesToMarkup(lines)}</div>`;

// A prose text as the rich-text area writes it: one div per line.
export const proseMarkup = (lines) => lines.map((runs) => `<div>${linesToMarkup([runs])}</div>`).join("");
