// One card of the timeline: built by render, refreshed in place by render2.
import { nwords, valwords } from "../../model/measures.js";
import { badge, groupWord } from "../../toolkit/phrases.js";
import { statVar } from "../../model/order.js";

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

function sectionPicker(card, sections, group) {
  const select = el("select", "card-sec");
  select.title = "Assigner à une section";
  // Section names are the author's: composed here, never swept.
  select.dataset.notr = "";
  for (const name of sections) {
    const option = el("option", "", groupWord(group) + " " + name);
    option.value = name;
    option.selected = name === card.p;
    select.append(option);
  }
  const add = el("option", "", "＋ " + groupWord(group) + "…");
  add.value = "__new__";
  select.append(add);
  return select;
}

export function buildCard(card, i, { selected, sections, group, colour, later, budget }) {
  const node = el("div", "card" + (selected ? " sel" : ""));
  node.draggable = true;
  node.tabIndex = 0; // reachable with Tab; Enter or Space opens it
  node.dataset.i = String(i);
  const buttons = el("div", "card-btns");
  const hist = el("button", "card-hist", "V");
  hist.type = "button";
  hist.title = "Historique des versions";
  const del = el("button", "card-del", "✕");
  del.type = "button";
  del.title = "Supprimer la cartouche";
  buttons.append(hist, del);
  const head = el("div", "card-head");
  const title = el("span", "card-title");
  title.dataset.notr = ""; // the author's words are never translated
  head.append(el("span", "card-num", String(i + 1)), title);
  const tags = el("div", "card-tags");
  tags.append(sectionPicker(card, sections, group), el("span", "card-tag"), el("span", "wcx"));
  const summary = el("div", "card-sum");
  summary.dataset.notr = "";
  node.append(el("span", "grip", "⠿"), buttons, head, tags, summary);
  if (!refreshCard(node, card, colour, { budget })) later.push([node, card]);
  return node;
}

// Returns false when the card's count was left for later (see countLater);
// `budget` ({ left }) is what this pass may still count at once.
export function refreshCard(node, card, colour, { budget = null } = {}) {
  const c = colour(card.s);
  setStyle(node, "border-left-color", c);
  setText(node.querySelector(".card-title"), card.t);
  setText(node.querySelector(".card-sum"), card.x);
  const tag = node.querySelector(".card-tag");
  setText(tag, card.s);
  setStyle(tag, "background", c);
  const wcx = node.querySelector(".wcx");
  if (budget && countsLater(card, budget)) {
    setText(wcx, "…");
    setClass(wcx, "wcx");
    return false;
  }
  const { n, v } = measures(card);
  const b = badge(n, v);
  setText(wcx, b.text);
  setClass(wcx, "wcx " + b.style);
  return true;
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

// Writing only what changed keeps a keystroke from relaying out every card.
function setText(node, text) {
  const value = text === undefined || text === null ? "" : String(text);
  if (node.textContent !== value) node.textContent = value;
}

// A colour is compared as written, whatever the property turns it into.
const written = new WeakMap(); // node -> { property: value }
function setStyle(node, property, value) {
  const seen = written.get(node) || {};
  if (seen[property] === value) return;
  seen[property] = value;
  written.set(node, seen);
  node.style.setProperty(property, value);
}

function setClass(node, name) {
  if (node.className !== name) node.className = name;
}
