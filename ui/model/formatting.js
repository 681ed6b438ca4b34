// The formatted body of a cartouche, shown by the preview, the version view
// and the book: plain paragraphs for prose, one typed paragraph per block for
// screenplays and plays. Also the typed blocks themselves: their registry,
// their stored form and the first guess made from a plain text.
import { parseFragment } from "../platform/markup.js";
import { ws } from "./state.js";
import { esc, xesc } from "./esc.js";
import { WS, toText, trimWS } from "./measures.js";

const freeze = (o) => Object.freeze(o);

// Element types per project type: the order used by the bar and by cycling,
// the labels, the type that follows on Enter, and the type of a fresh text.
export const SCRIPT_EL = freeze({
  scenario: freeze({
    order: freeze(["scene", "action", "character", "dialog", "paren", "transition"]),
    labels: freeze({
      scene: "Scène",
      action: "Action",
      character: "Perso",
      dialog: "Dialogue",
      paren: "Parenth.",
      transition: "Transition",
    }),
    next: freeze({
      scene: "action",
      action: "action",
      character: "dialog",
      dialog: "character",
      paren: "dialog",
      transition: "scene",
    }),
    first: "action",
  }),
  theatre: freeze({
    order: freeze(["character", "dialog", "dida", "action"]),
    labels: freeze({ character: "Perso", dialog: "Réplique", dida: "Didascalie", action: "Action" }),
    next: freeze({ character: "dialog", dialog: "character", dida: "dialog", action: "action" }),
    first: "character",
  }),
});

// Own keys only: a type named "constructor" has no registry entry.
const cfgOf = (type) => (Object.hasOwn(SCRIPT_EL, type) ? SCRIPT_EL[type] : null);

export const scriptCfg = () => cfgOf(ws.CUR_TYPE);
export const isScript = () => scriptCfg() !== null;

export const EMPTY_BODY = '<p class="empty">[à écrire]</p>';

// Line classifier. Patterns are matched against a trimmed line.
const UPPER_LETTER = /[A-ZÀ-Ý]/;
const SCENE = new RegExp(`^(INT|EXT|INT\\.?[${WS}]*\\/[${WS}]*EXT|I\\/E)[\\.${WS}\\/]`, "i");
const FORCED_SCENE = new RegExp(`^\\.[^.${WS}]`);
const TRANS_END = new RegExp(`[:：][${WS}]*$`);
const PAREN = /^\(.*\)$/;
const PAREN_GROUP = /\([^)]*\)/g;
const SPEAKER = new RegExp(`^([A-ZÀ-Ý][A-ZÀ-Ý0-9 ,'’\\-]{0,29})[${WS}]*[:.][${WS}]*(.*)$`);

// Counted in characters, not in UTF-16 units.
const chars = (s) => [...s].length;
const isUpper = (s) => s === s.toUpperCase();

export const _isScene = (line) => SCENE.test(line) || FORCED_SCENE.test(line);

export const _isTrans = (line) =>
  line.startsWith(">") || (isUpper(line) && UPPER_LETTER.test(line) && TRANS_END.test(line) && chars(line) <= 30);

export const _isParen = (line) => PAREN.test(line);

export function _isChar(line) {
  const rest = trimWS(line.replace(PAREN_GROUP, ""));
  return rest !== "" && chars(rest) <= 40 && UPPER_LETTER.test(rest) && isUpper(rest);
}

// A play's "NAME: speech" line: { name, speech }, or null.
export function _speaker(line) {
  const m = SPEAKER.exec(line);
  return m ? { name: trimWS(m[1]), speech: m[2] } : null;
}

function screenplayLine(line, prev) {
  if (_isScene(line)) return "scene";
  if (_isTrans(line)) return "transition";
  if (_isParen(line)) return "paren";
  if (_isChar(line)) return "character";
  return prev === "character" || prev === "dialog" || prev === "paren" ? "dialog" : "action";
}

// Typed blocks guessed from plain lines. A project type without a registry
// entry is guessed as a screenplay.
export function seedLines(lines, type = ws.CUR_TYPE) {
  const play = type === "theatre";
  const blocks = [];
  let prev = null;
  for (const raw of lines) {
    const line = trimWS(raw);
    if (!line) {
      prev = null;
      continue;
    }
    if (!play) {
      prev = screenplayLine(line, prev);
      blocks.push({ type: prev, text: line });
      continue;
    }
    const speaker = _speaker(line);
    if (speaker) {
      blocks.push({ type: "character", text: speaker.name });
      prev = "character";
      if (speaker.speech) {
        blocks.push({ type: "dialog", text: speaker.speech });
        prev = "dialog";
      }
      continue;
    }
    if (_isParen(line)) prev = "dida";
    else prev = prev === "character" || prev === "dialog" ? "dialog" : "action";
    blocks.push({ type: prev, text: line });
  }
  return blocks;
}

// Typed blocks guessed line by line from any stored text; never none.
export function seedBlocks(text, type = ws.CUR_TYPE) {
  const blocks = seedLines(toText(text).replace(/\r/g, "").split("\n"), type);
  if (!blocks.length) blocks.push({ type: (cfgOf(type) || SCRIPT_EL.scenario).first, text: "" });
  return blocks;
}

export function blocksToHTML(blocks) {
  return blocks.map((b) => `<div class="el-${b.type}">${b.text ? esc(b.text) : "<br>"}</div>`).join("");
}

// A typed block's tag, not the same words written in a text.
const BLOCK_TAG = /<[a-z][a-z0-9]*\s(?:[^>"]|"[^"]*")*class="el-/i;
export const holdsBlocks = (text) => BLOCK_TAG.test(String(text ?? ""));

export function scriptSeedHTML(text, type = ws.CUR_TYPE) {
  const s = String(text ?? "");
  return holdsBlocks(s) ? s : blocksToHTML(seedBlocks(s, type));
}

const ELEMENT = 1;
const TEXT = 3;
const isBlock = (node) => node.nodeType === ELEMENT && node.localName === "div" && (node.getAttribute("class") || "").startsWith("el-");

// A block's text with its line breaks as line feeds. A block nested in it
// is a paragraph of its own and is left out here, so no text comes out twice.
function blockText(block) {
  let out = "";
  const walk = (node) => {
    for (const child of node.childNodes) {
      if (child.nodeType === TEXT) out += child.data;
      else if (child.nodeType !== ELEMENT || isBlock(child)) continue;
      else if (child.localName === "br") out += "\n";
      else walk(child);
    }
  };
  walk(block);
  return trimWS(out.replace(/\r\n?/g, "\n"));
}

// A line break inside a block stays a line break inside its paragraph.
export function scriptToXhtml(text, type = ws.CUR_TYPE) {
  const root = parseFragment(scriptSeedHTML(text, type), "formatting");
  let out = "";
  for (const div of root.querySelectorAll("div")) {
    if (!isBlock(div)) continue;
    const body = blockText(div).split("\n").map(xesc).join("<br/>");
    out += `<p class="${xesc(div.getAttribute("class"))}">${body}</p>\n`;
  }
  return out || EMPTY_BODY;
}

export function paras(text) {
  const pieces = toText(text)
    .replace(/\r/g, "")
    .split(/\n+/)
    .map(trimWS)
    .filter(Boolean);
  return pieces.length ? pieces.map((p) => `<p>${xesc(p)}</p>`).join("\n") : EMPTY_BODY;
}

// The formatted body of a cartouche text in the current project.
export function fmtBody(text) {
  return isScript() ? scriptToXhtml(text) : paras(text);
}
