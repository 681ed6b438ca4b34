// Cartouches from a plain-text file's elements (a Fountain script, a
// Markdown text), cut where the author chose: the same cards as a
// manuscript import gives, their text in the editor's markup.
import { cardId } from "./records.js";
import { OPENING, summaryOf } from "./manuscript.js";
import { proseMarkup, runsText, typedBlockMarkup } from "./markup-lines.js";
import { readEmphasis } from "./fountain-emphasis.js";

const NO_SECTION = "I";

function card(section, title, summary, full, body, ts) {
  return {
    id: cardId(),
    p: section || NO_SECTION,
    t: title,
    r: "",
    s: "[ÉCRIT]",
    x: summary ?? summaryOf(body),
    full,
    hist: full ? [{ ts, full }] : [],
  };
}

// The project's name a Fountain title page gives, its emphasis marks left out.
export const fountainTitle = (parsed) => runsText(readEmphasis(String(parsed.title.title ?? "").split("\n")[0])).trim();

// What a Fountain file offers to cut at: scene headings, sections per level, page breaks.
export function fountainCounts(elements) {
  const sections = new Map();
  let scenes = 0;
  let pages = 0;
  for (const e of elements) {
    if (e.kind === "section" && e.text) sections.set(e.level, (sections.get(e.level) || 0) + 1);
    else if (e.kind === "page") pages++;
    else if (e.kind === "block" && e.type === "scene") scenes++;
  }
  return { scenes, pages, sections: new Map([...sections].sort((a, b) => a[0] - b[0])) };
}

// The split a file suggests: its deepest sections when they are about as
// many as its scenes (our own export names each cartouche so), else its
// scenes, grouped by its deepest sections; else its pages.
export function fountainDefault(counts) {
  const levels = [...counts.sections.keys()];
  const deepest = levels[levels.length - 1] || 0;
  if (deepest && counts.sections.get(deepest) * 2 >= counts.scenes) {
    return { mode: "section", level: deepest, sectionLevel: levels.length > 1 ? levels[levels.length - 2] : 0 };
  }
  if (counts.scenes) return { mode: "scene", sectionLevel: deepest };
  if (counts.pages) return { mode: "page", sectionLevel: 0 };
  return { mode: "scene", sectionLevel: 0 };
}

// Where a Fountain file's cartouches begin, for `options` { mode: "scene" |
// "section" | "page", level (sections), sectionLevel (0: none) }: each one's
// section, title, synopses and blocks, and the notes with the title they
// stood under. The preview needs no more than this.
export function cutFountain(parsed, options) {
  const found = [];
  let section = NO_SECTION;
  let current = null;
  let opening = null;
  let pages = 0;
  const start = (title) => {
    current = { section, title, synopses: [], blocks: [], untitled: false };
    found.push(current);
    return current;
  };
  const target = () => current || (opening ??= { section: NO_SECTION, title: OPENING, synopses: [], blocks: [] });
  const notes = [];
  for (const e of parsed.elements) {
    if (e.kind === "section") {
      if (options.sectionLevel > 0 && e.level === options.sectionLevel) section = e.text || NO_SECTION;
      else if (options.mode === "section" && e.level === options.level) start(e.text);
      continue;
    }
    if (e.kind === "page") {
      if (options.mode === "page") start("Page " + ++pages).untitled = true;
      continue;
    }
    if (e.kind === "synopsis") {
      if (e.text) target().synopses.push(e.text);
      continue;
    }
    if (e.kind === "note") {
      notes.push({ t: (current || opening)?.title ?? "", text: e.text });
      continue;
    }
    if (e.type === "scene" && options.mode === "scene") start(runsText(e.lines[0] || []));
    else if (e.type === "scene" && current?.untitled) {
      current.title = runsText(e.lines[0] || []);
      current.untitled = false;
    }
    target().blocks.push(e);
  }
  if (opening && (opening.blocks.length || opening.synopses.length)) found.unshift(opening);
  return { found, notes };
}

// The cartouches themselves. Types a play does not have become the nearest
// it has. Gives { cards, notes }.
export function buildFromFountain(parsed, options, { theatre = false, ts = Date.now() } = {}) {
  const usesSynopses = parsed.elements.some((e) => e.kind === "synopsis");
  const { found, notes } = cutFountain(parsed, options);
  const cards = found.map((c) => {
    const full = c.blocks.map((b) => typedBlockMarkup(theatre ? forPlay(b.type) : b.type, b.lines)).join("");
    const body = c.blocks.map((b) => b.lines.map(runsText).join("\n")).join("\n\n");
    return card(c.section, c.title, usesSynopses ? c.synopses.join(" ") : null, full, body, ts);
  });
  return { cards, notes };
}

const PLAY = { scene: "action", transition: "action", paren: "dida" };
const forPlay = (type) => PLAY[type] || type;

// Markdown paragraphs { level, lines } (level 0: body) cut at one heading
// level, a higher one naming sections. A single top heading that opens the
// file is its title, not a cartouche's text.
export function buildFromMarkdown(paragraphs, options, ts = Date.now()) {
  const level = Number(options.level) || 0;
  const sectionLevel = Number(options.sectionLevel) || 0;
  const heads = (l) => paragraphs.filter((p) => p.level === l).length;
  let from = 0;
  let title = "";
  if (paragraphs[0]?.level === 1 && level > 1 && sectionLevel !== 1 && heads(1) === 1) {
    title = paragraphs[0].lines.map(runsText).join(" ");
    from = 1;
  }
  const found = [];
  let section = NO_SECTION;
  let opening = null;
  for (const p of paragraphs.slice(from)) {
    const text = p.lines.map(runsText).join(" ").trim();
    if (p.level > 0 && p.level === sectionLevel) section = text || NO_SECTION;
    else if (p.level > 0 && p.level === level) found.push({ section, title: text, paras: [] });
    else (found.length ? found[found.length - 1] : (opening ??= { section: NO_SECTION, title: OPENING, paras: [] })).paras.push(p);
  }
  if (opening) found.unshift(opening);
  const cards = found.map((c) => {
    // Paragraphs are kept apart by one empty line, as the editor shows them.
    const lines = [];
    c.paras.forEach((p, n) => {
      if (n) lines.push([]);
      lines.push(...p.lines);
    });
    const body = c.paras.map((p) => p.lines.map(runsText).join("\n")).join("\n\n");
    return card(c.section, c.title, null, proseMarkup(lines), body, ts);
  });
  return { cards, title };
}
