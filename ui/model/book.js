// What the book says: its title, its chapters (EPUB) or its blocks (Word,
// OpenDocument), built from the current project. The native writer turns
// this model into the file; books are always written in French.
import * as kv from "../platform/kv.js";
import { KEY } from "../platform/keys.js";
import { ws } from "./state.js";
import { groupLabel } from "./records.js";
import { sectionsOf } from "./order.js";
import { esc } from "./esc.js";
import { _htmlRuns } from "./book-runs.js";

export const FORMATS = ["epub", "docx", "odt", "pdf"];
export const CHAPTER_MODES = ["card", "section"];

export function bookTitle() {
  const entry = ws.PROJ_LIST.find((e) => e.file === ws.PROJ_FILE);
  return (entry && entry.name) || "Mon livre";
}

// The pen name of the preferences, as the export dialog's default author.
export function penName() {
  return String(kv.getItem(KEY.penName) ?? "").trim();
}

const xesc = (value) => esc(String(value ?? ""));
const sectionHead = (name) => groupLabel() + " " + name;

// EPUB chapters in book order: { title, xhtml }. `formatBody` gives a
// cartouche's formatted body (a run of p elements, each ended by a line feed).
export function bookChapters(mode, formatBody, cards = ws.beats) {
  if (mode === "section") {
    return sectionsOf(cards).map((name) => {
      const head = sectionHead(name);
      const pieces = cards
        .filter((c) => c.p === name)
        .map((c) => "<h2>" + xesc(c.t) + "</h2>\n" + formatBody(c.full));
      return { title: head, xhtml: "<h1>" + xesc(head) + "</h1>\n" + pieces.join("\n") };
    });
  }
  return cards.map((c, i) => {
    const label = i === 0 || c.p !== cards[i - 1].p ? '<p class="sec">' + xesc(sectionHead(c.p)) + "</p>\n" : "";
    return { title: c.t, xhtml: label + "<h1>" + xesc(c.t) + "</h1>\n" + formatBody(c.full) };
  });
}

// The flat block list of the Word and OpenDocument books.
export function bookBlocks(title, author, mode, cards = ws.beats) {
  const blocks = [
    { t: "title", x: title },
    { t: "author", x: author },
  ];
  const addCard = (kind, c) => {
    blocks.push({ t: kind, x: c.t || "" });
    for (const runs of _htmlRuns(c.full)) blocks.push({ t: "p", runs });
  };
  if (mode === "section") {
    for (const name of sectionsOf(cards)) {
      blocks.push({ t: "h1", x: sectionHead(name).trim() });
      for (const c of cards) if (c.p === name) addCard("h2", c);
    }
  } else {
    for (const c of cards) addCard("h1", c);
  }
  return blocks;
}

// Characters XML 1.0 forbids never reach a book: the two white-space controls
// become spaces, the others go, and a lone surrogate becomes U+FFFD.
const SPACE_CONTROLS = /[\u000b\u000c]/g;
const NOT_XML = /[\u0000-\u0008\u000e-\u001f\ufffe\uffff]/g;
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;
export function xmlSafe(text) {
  return String(text).replace(SPACE_CONTROLS, " ").replace(NOT_XML, "").replace(LONE_SURROGATE, "\ufffd");
}

// The model handed to the native writer, or null when there is nothing to
// write (an EPUB of no chapter).
export function bookModel(format, title, author, mode, formatBody) {
  if (format === "docx" || format === "odt") {
    return { format, title, author, blocks: bookBlocks(title, author, mode) };
  }
  const chapters = bookChapters(mode, formatBody);
  if (!chapters.length) return null;
  return { format: "epub", title, author, chapters };
}

// The model as the text the bridge carries, every string made XML-safe.
export function bookModelJSON(model) {
  return JSON.stringify(model, (key, value) => (typeof value === "string" ? xmlSafe(value) : value));
}
