// A screenplay or a play written as one Fountain file: a title page, then
// per cartouche its title as a section (under the project's section when
// asked) and its summary as a synopsis, then its blocks as Fountain's
// elements. A forcing mark is added exactly where Fountain would read the
// line as another element.
import { readMarkup, runsText, trimLines, trimRuns } from "./markup-lines.js";
import { escapeMarks, writeEmphasis } from "./fountain-emphasis.js";
import { SCENE_START, looksLikeCue, looksLikeTransition } from "./fountain-read.js";

// Lines Fountain reads as something other than action when they begin a paragraph.
const SPECIAL_START = /^(?:[!@.>~=#]|\[\[|\/\*)/;

function actionNeedsForce(first) {
  return (
    SPECIAL_START.test(first) || SCENE_START.test(first) || looksLikeCue(first) || looksLikeTransition(first)
  );
}

const oneLine = (text) => String(text ?? "").replace(/\s+/g, " ").trim();
// A title, a section or a synopsis: one line, its marks escaped.
const plainLine = (text) => escapeMarks(oneLine(text));
const written = (lines) => trimLines(lines.map(trimRuns)).map((runs) => writeEmphasis(runs));
const plain = (lines) => lines.map(runsText).join(" ").trim();
// An empty line inside an element: two spaces keep it from ending the element.
const keepEmpty = (line) => (line === "" ? "  " : line);

// `cards`: { p, t, x, full }; `options`: { title, author, sections }.
export function writeFountain(cards, options = {}) {
  const out = [];
  const blank = () => {
    if (out.length && out[out.length - 1] !== "") out.push("");
  };
  const title = oneLine(options.title);
  const author = oneLine(options.author);
  if (title) out.push("Title: " + escapeMarks(title));
  if (author) out.push("Author: " + escapeMarks(author));

  const sectionMark = options.sections ? "## " : "# ";
  cards.forEach((card, n) => {
    if (options.sections && (n === 0 || card.p !== cards[n - 1].p)) {
      blank();
      out.push("# " + plainLine(card.p));
    }
    blank();
    out.push((sectionMark + plainLine(card.t)).trimEnd());
    // Each on a paragraph of its own, or other readers take the pair for action.
    if (oneLine(card.x)) out.push("", "= " + plainLine(card.x));
    writeBlocks(readMarkup(card.full), out, blank);
  });
  return out.join("\n") + "\n";
}

function writeBlocks(blocks, out, blank) {
  let inDialogue = false; // after a cue, up to the next element outside it
  let lastWasSpeech = false;
  const live = blocks.filter((b) => plain(b.lines) !== "");
  live.forEach((b, n) => {
    const type = b.type || "action";
    const lines = written(b.lines);
    const text = plain(b.lines);
    const following = live[n + 1]?.type;
    const speechType = type === "dialog" || type === "paren" || type === "dida";
    if (!(inDialogue && speechType)) inDialogue = false;
    if (type === "character") {
      blank();
      const cue = lines.join(" ");
      const hasSpeech = following === "dialog" || following === "paren" || following === "dida";
      // Unforced only where Fountain reads a cue: upper case, a speech after it, nothing else it could be.
      const plainCue =
        hasSpeech && looksLikeCue(text) && !SPECIAL_START.test(text) && !SCENE_START.test(text) && !looksLikeTransition(text);
      // A cue ending in "^" would be read as the second of a dual dialogue.
      const safe = cue.endsWith("^") ? cue.slice(0, -1) + "\\^" : cue;
      out.push(plainCue ? safe : "@" + safe);
      inDialogue = hasSpeech;
      lastWasSpeech = false;
      return;
    }
    if (inDialogue && (type === "paren" || type === "dida")) {
      out.push(text.startsWith("(") && text.endsWith(")") ? lines.join(" ") : "(" + lines.join(" ") + ")");
      lastWasSpeech = false;
      return;
    }
    if (inDialogue && type === "dialog") {
      // Two spaces part two speeches; an empty line inside one has no other mark, and goes.
      if (lastWasSpeech) out.push("  ");
      out.push(...lines.filter((line) => line !== ""));
      lastWasSpeech = true;
      return;
    }
    blank();
    lastWasSpeech = false;
    if (type === "scene") {
      const heading = lines.join(" ");
      out.push(SCENE_START.test(text) || /^\.[^.\s]/.test(text) ? heading : "." + heading);
    } else if (type === "transition") {
      const line = lines.join(" ");
      // Forced, a transition ending in "<" would be read as centred text.
      out.push(looksLikeTransition(text) ? line : "> " + line.replace(/<$/, "\\<"));
    } else {
      out.push((actionNeedsForce(lines[0]) ? "!" : "") + lines[0], ...lines.slice(1).map(keepEmpty));
    }
  });
}
