// The model of a PDF book, printed or saved: its layout follows the project
// type (prose manuscript, screenplay, play), from the same blocks as the
// Word book; a script's cartouches give their typed blocks.
import { ws } from "./state.js";
import { groupLabel } from "./records.js";
import { sectionsOf } from "./order.js";
import { bookBlocks } from "./book.js";
import { scriptSeedHTML } from "./formatting.js";
import { parseFragment } from "../platform/markup.js";

export const PAPERS = ["a4", "letter"];

export function pdfLayout(type = ws.CUR_TYPE) {
  if (type === "scenario") return "screenplay";
  if (type === "theatre") return "play";
  return "manuscript";
}

// A script cartouche's typed blocks as book blocks: { t: "el", el, x }.
export function scriptBookBlocks(full, type = ws.CUR_TYPE) {
  const root = parseFragment(scriptSeedHTML(full, type), "book-pdf");
  return [...root.querySelectorAll('div[class^="el-"]')].map((div) => ({
    t: "el",
    el: div.className.slice(3).split(/\s/)[0],
    x: div.textContent.trim(),
  }));
}

// `paper` "a4" or "letter"; `titlePage` true or false.
export function pdfBookModel(title, author, mode, { paper = "a4", titlePage = true } = {}, cards = ws.beats) {
  const layout = pdfLayout();
  const head = { format: "pdf", layout, paper: PAPERS.includes(paper) ? paper : "a4", titlePage, title, author };
  if (layout === "manuscript") return { ...head, blocks: bookBlocks(title, author, mode, cards) };
  const blocks = [
    { t: "title", x: title },
    { t: "author", x: author },
  ];
  if (layout === "screenplay") {
    for (const c of cards) blocks.push(...scriptBookBlocks(c.full));
  } else {
    // A play: each section (an act) on a new page, each cartouche a scene.
    for (const name of sectionsOf(cards)) {
      blocks.push({ t: "h1", x: (groupLabel() + " " + name).trim() });
      for (const c of cards.filter((card) => card.p === name)) {
        if (c.t) blocks.push({ t: "h2", x: c.t });
        blocks.push(...scriptBookBlocks(c.full));
      }
    }
  }
  return { ...head, blocks };
}
