// One card of the timeline: an element made at once (cardShell), filled
// with its parts when it is first shown (buildCard), refreshed in place
// from its record (refreshCard).
import { nwords, valwords } from "../../model/measures.js";
import { badge, groupWord } from "../../toolkit/phrases.js";
import { statVar } from "../../model/order.js";
import { applyLang } from "../../toolkit/i18n.js";

const counted = new WeakMap(); // card record -> { full, n, v }

// Counting parses the whole text; a card whose text is the same string as
// last time keeps its counts, so a keystroke recounts only the edited card.
function measures(card) {
  const seen = counted.get(card);
  if (seen && seen.full === card.full) return seen;
  const m = { full: card.full, n: nwords(card.full), v: valwords(card.full) };
  counted.set(card, m);
  return m;
}

// Texts never counted yet (a project just opened) are counted after the
// cards are on screen once a rendering pass has counted this much, so
// opening a novel does not wait for its counts.
export const COUNT_NOW_BUDGET = 40000;
const countsLater = (card, budget) => {
  if (counted.has(card) || typeof card.full !== "string") return false;
  if (budget.left < card.full.length) return true;
  budget.left -= card.full.length;
  return false;
};

// Status colours resolved once per rendering pass, so a palette change
// shows at the next one.
export function statusColours() {
  const style = getComputedStyle(document.body);
  const cache = new Map();
  return (s) => {
    const token = statVar(s);
    if (!cache.has(token)) cache.set(token, style.getPropertyValue(token).trim() || `var(${token})`);
    return cache.get(token);
  };
}

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// A card's parts, kept so that a refresh never searches the card.
const partsOf = new WeakMap(); // card element -> { num, title, sec, tag, wcx, summary, sections }

// `sections` is the list the options are built from: the same list object
// for every card of one rendering, so a card knows when it must rebuild them.
function fillSections(select, card, sections, group) {
  const word = groupWord(group);
  const options = sections.map((name) => {
    const option = el("option", "", word + " " + name);
    option.value = name;
    option.selected = name === card.p;
    return option;
  });
  const add = el("option", "", "＋ " + word + "…");
  add.value = "__new__";
  select.replaceChildren(...options, add);
}

// The element that stands for a card from the start: what a position, the
// selection, the filters, the keyboard and a drag need.
export function cardShell(i) {
  const node = el("div", "card");
  node.draggable = true;
  node.tabIndex = 0; // reachable with Tab; Enter or Space opens it
  node.dataset.i = String(i);
  return node;
}

export const isBuilt = (node) => partsOf.has(node);

// Fills a shell with the card's parts. Returns false when its count was left
// for later (see countLater).
export function buildCard(node, card, { sections, group, colour, budget }) {
  const buttons = el("div", "card-btns");
  const hist = el("button", "card-hist", "V");
  hist.type = "button";
  hist.title = "Historique des versions";
  const del = el("button", "card-del", "✕");
  del.type = "button";
  del.title = "Supprimer la cartouche";
  buttons.append(hist, del);
  const head = el("div", "card-head");
  const num = el("span", "card-num", String(Number(node.dataset.i) + 1));
  const title = el("span", "card-title");
  title.dataset.notr = ""; // the author's words are never translated
  head.append(num, title);
  const tags = el("div", "card-tags");
  const sec = el("select", "card-sec");
  sec.title = "Assigner à une section";
  // Section names are the author's: composed here, never swept.
  sec.dataset.notr = "";
  fillSections(sec, card, sections, group);
  const tag = el("span", "card-tag");
  const wcx = el("span", "wcx");
  tags.append(sec, tag, wcx);
  const summary = el("div", "card-sum");
  summary.dataset.notr = "";
  node.replaceChildren(el("span", "grip", "⠿"), buttons, head, tags, summary);
  partsOf.set(node, { num, title, sec, tag, wcx, summary, sections, group, face: {} });
  const counted = refreshCard(node, card, colour, { budget });
  applyLang(node);
  return counted;
}

// The position shown and carried by a card element.
export function placeCard(node, i) {
  const value = String(i);
  if (node.dataset.i === value) return;
  node.dataset.i = value;
  const parts = partsOf.get(node);
  if (parts) parts.num.textContent = String(i + 1);
}

// The section droplist, with the project's sections as they are now.
export function refreshSections(node, card, sections, group) {
  const parts = partsOf.get(node);
  if (!parts) return;
  if (parts.sections !== sections || parts.group !== group) {
    fillSections(parts.sec, card, sections, group);
    parts.sections = sections;
    parts.group = group;
  } else if (parts.sec.value !== card.p) {
    parts.sec.value = card.p;
  }
}

// Sets again what a built card shows of its record, touching only what
// differs from what it was last given (a text the translation swept stays
// as swept). Returns false when the card's count was left for later (see
// countLater); `budget` ({ left }) is what this pass may still count at once.
export function refreshCard(node, card, colour, { budget = null } = {}) {
  const parts = partsOf.get(node);
  if (!parts) return true;
  const face = parts.face;
  let changed = false;
  const put = (key, target, value) => {
    const text = value === undefined || value === null ? "" : String(value);
    if (face[key] === text) return;
    face[key] = text;
    if (target.textContent !== text) target.textContent = text;
    changed = true;
  };
  const c = colour(card.s);
  if (face.colour !== c) {
    node.style.setProperty("border-left-color", c);
    parts.tag.style.setProperty("background", c);
    face.colour = c;
  }
  put("t", parts.title, card.t);
  put("x", parts.summary, card.x);
  put("s", parts.tag, card.s);
  let counted = true;
  let b = { text: "…", style: "" };
  if (budget && countsLater(card, budget)) counted = false;
  else {
    const { n, v } = measures(card);
    b = badge(n, v);
  }
  put("wcx", parts.wcx, b.text);
  const style = b.style ? "wcx " + b.style : "wcx";
  if (parts.wcx.className !== style) parts.wcx.className = style;
  if (changed) applyLang(node);
  return counted;
}

// Counts the cards left for later, one per task, while the page stays free.
export function countLater(pending, colour) {
  const next = () => {
    const item = pending.shift();
    if (!item) return;
    const [node, card] = item;
    if (node.isConnected) refreshCard(node, card, colour);
    setTimeout(next, 0);
  };
  if (pending.length) setTimeout(next, 0);
}

