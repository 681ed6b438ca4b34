// A Markdown text read through a CommonMark parser (markdown-it, with ==
// for the highlight) into paragraphs { level, lines }: level 0 for body
// text, 1 to 6 for headings; each line a list of runs { t, b, i, h }. Soft
// line breaks are spaces, as CommonMark has them; hard breaks end a line.
// Raw HTML is read as text: an author's "<" stays a character.
import MarkdownIt from "markdown-it";
import markPlugin from "markdown-it-mark";
import { mergeRuns, trimLines, trimRuns } from "./markup-lines.js";

const md = new MarkdownIt("commonmark", { html: false }).use(markPlugin);

function inlineLines(children) {
  const lines = [[]];
  const form = { b: 0, i: 0, h: 0 };
  const push = (t) => lines[lines.length - 1].push({ t, b: form.b > 0, i: form.i > 0, h: form.h > 0 });
  for (const tok of children || []) {
    switch (tok.type) {
      case "text":
      case "code_inline":
      case "html_inline":
        push(tok.content);
        break;
      case "softbreak":
        push(" ");
        break;
      case "hardbreak":
        lines.push([]);
        break;
      case "strong_open":
        form.b++;
        break;
      case "strong_close":
        form.b--;
        break;
      case "em_open":
        form.i++;
        break;
      case "em_close":
        form.i--;
        break;
      case "mark_open":
        form.h++;
        break;
      case "mark_close":
        form.h--;
        break;
      case "image":
        push(tok.content);
        break;
      default:
        break;
    }
  }
  return trimLines(lines.map((runs) => trimRuns(mergeRuns(runs))));
}

const codeLines = (content) =>
  content
    .replace(/\n$/, "")
    .split("\n")
    .map((t) => trimRuns([{ t, b: false, i: false, h: false }]));

// The text's paragraphs, in order.
export function readMarkdown(source) {
  return paragraphsOf(String(source ?? ""), {}, []);
}

// A long text is read a piece at a time, each piece in a task of its own, so
// that the window keeps answering. Pieces end before a heading line outside
// a fenced block: nothing CommonMark reads spans such a line, except link
// references, which the pieces share (one defined further down is not seen).
const PIECE_CHARS = 64 * 1024;
const FENCE = /^ {0,3}(```|~~~)/;
const ATX = /^ {0,3}#{1,6}(\s|$)/;

export function markdownPieces(source) {
  const text = String(source ?? "");
  if (text.length <= PIECE_CHARS) return [text];
  const pieces = [];
  let start = 0;
  let fenced = false;
  for (let at = 0; at < text.length; ) {
    const end = text.indexOf("\n", at);
    const next = end < 0 ? text.length : end + 1;
    const line = text.slice(at, next);
    if (FENCE.test(line)) fenced = !fenced;
    else if (!fenced && at - start >= PIECE_CHARS && ATX.test(line)) {
      pieces.push(text.slice(start, at));
      start = at;
    }
    at = next;
  }
  pieces.push(text.slice(start));
  return pieces;
}

export async function readMarkdownInSlices(source, pause = () => new Promise((r) => setTimeout(r, 0))) {
  const env = {};
  const out = [];
  for (const piece of markdownPieces(source)) {
    paragraphsOf(piece, env, out);
    await pause();
  }
  return out;
}

function paragraphsOf(source, env, out) {
  const tokens = md.parse(source, env);
  let level = 0;
  for (const tok of tokens) {
    if (tok.type === "heading_open") level = Number(tok.tag.slice(1));
    else if (tok.type === "heading_close") level = 0;
    else if (tok.type === "inline") {
      const lines = inlineLines(tok.children);
      if (lines.some((l) => l.length)) out.push({ level, lines });
    } else if (tok.type === "fence" || tok.type === "code_block") {
      // Its empty lines part paragraphs, as everywhere in the text.
      let lines = [];
      for (const line of [...codeLines(tok.content), []]) {
        if (line.length) lines.push(line);
        else if (lines.length) {
          out.push({ level: 0, lines });
          lines = [];
        }
      }
    }
  }
  return out;
}
