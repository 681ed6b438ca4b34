// A cartouche's text cut into paragraphs of bold/italic runs, for the Word
// and OpenDocument books. Only bold and italic survive; every other element
// passes its text through.
import { parseFragment } from "../platform/markup.js";

const WS = "\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff";
const WS_RUN = new RegExp(`[${WS}]+`, "g");
const INK = new RegExp(`[^${WS}]`);
const LEAD = new RegExp(`^[${WS}]+`);
const TRAIL = new RegExp(`[${WS}]+$`);
// Characters XML 1.0 cannot carry at all; a book holding one does not open.
const NOT_XML = /[\u0000-\u0008\u000e-\u001f\ufffe\uffff]/g;
const LINE_FEEDS = /\n+/;
const MARKUP = /<[A-Za-z]/;

const BOLD = new Set(["b", "strong"]);
const ITALIC = new Set(["i", "em"]);
const TEXT_NODE = 3;
const ELEMENT_NODE = 1;

function walkPiece(markup, done) {
  let current = [];
  const close = () => {
    if (current.some((run) => INK.test(run.t))) done.push(current);
    current = [];
  };
  const walk = (parent, b, i) => {
    for (let n = parent.firstChild; n; n = n.nextSibling) {
      if (n.nodeType === TEXT_NODE) {
        const t = n.nodeValue.replace(NOT_XML, "").replace(WS_RUN, " ");
        if (t) current.push({ t, b, i });
      } else if (n.nodeType === ELEMENT_NODE) {
        const name = n.localName;
        if (name === "br") close();
        else if (name === "p" || name === "div") {
          close();
          walk(n, b, i);
          close();
        } else walk(n, b || BOLD.has(name), i || ITALIC.has(name));
      }
    }
  };
  walk(parseFragment(markup, "book-runs"), false, false);
  close();
}

// Only the paragraph's outer edges are trimmed: a word keeps the space that
// separates it from the run before.
function trimmed(runs) {
  const out = runs.map((run) => ({ ...run }));
  out[0].t = out[0].t.replace(LEAD, "");
  out[out.length - 1].t = out[out.length - 1].t.replace(TRAIL, "");
  return out.filter((run) => run.t !== "");
}

export function _htmlRuns(full) {
  const text = full == null ? "" : String(full);
  // Plain text (as document import leaves it): each run of line feeds ends a paragraph.
  const pieces = MARKUP.test(text) ? [text] : text.split(LINE_FEEDS);
  const done = [];
  for (const piece of pieces) walkPiece(piece, done);
  return done.map(trimmed).filter((runs) => runs.length > 0);
}
