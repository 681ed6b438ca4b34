// The timeline column: the cards, their selection, order and sections.
import { ws } from "../workspace/state.js";
import { save } from "../workspace/storage.js";
import { cardId, groupLabel } from "../workspace/records.js";
import { deleteCard } from "../workspace/deletion.js";
import { flash } from "../shell/flash.js";
import { uiPrompt } from "../shell/dialogs.js";
import { applyLang } from "../shell/i18n.js";
import { toggleMenu } from "../shell/layout.js";
import { hist, histSnap, openHistory, renderHistList } from "./versions.js";
import { editor } from "./editor.js";
import { buildCard, refreshCard, statusColours } from "./cards.js";
import { applyFilter, buildSectionMenu, buildStatusMenu, translateStatusMenu } from "./filters.js";
import { updateGauge } from "./gauge.js";
import { placeBefore, placeInSection, sectionsOf as sectionsIn } from "./order.js";

export { esc } from "./esc.js";
export { applyFilter, setFilter, setSecFilter } from "./filters.js";
export { filterCount, secCount, statVar } from "./order.js";
export { updateGauge } from "./gauge.js";

const drag = { i: null }; // dragI: position of the card being dragged
const listEl = () => document.getElementById("list");

export const sectionsOf = () => sectionsIn(ws.beats);

export function render() {
  wire();
  const list = listEl();
  if (!list) return;
  if (hist.card !== null && hist.card !== undefined) {
    renderHistList();
    return;
  }
  const options = { sections: sectionsOf(), group: groupLabel(), colour: statusColours() };
  list.replaceChildren(...ws.beats.map((card, i) => buildCard(card, i, { ...options, selected: i === ws.sel })));
  buildStatusMenu();
  buildSectionMenu();
  applyFilter();
  updateGauge();
  applyLang(list);
  translateStatusMenu();
}

// Light refresh after a content edit: no card, droplist or editor rebuilt.
export function render2() {
  const list = listEl();
  if (!list || (hist.card !== null && hist.card !== undefined)) return;
  const colour = statusColours();
  for (const node of list.querySelectorAll(".card")) {
    const card = ws.beats[Number(node.dataset.i)];
    if (card) refreshCard(node, card, colour);
  }
  buildStatusMenu();
  applyFilter();
  updateGauge();
  applyLang(list);
  translateStatusMenu();
}

const scrollToCard = (i) =>
  listEl()?.querySelector(`.card[data-i="${i}"]`)?.scrollIntoView({ block: "nearest", behavior: "smooth" });

export function selectCard(i) {
  if (ws.sel !== null && ws.sel !== i) histSnap(false);
  ws.sel = i;
  render();
  editor();
}

export function addCard() {
  const sel = ws.beats[ws.sel] ? ws.sel : null;
  const p = sel !== null ? ws.beats[sel].p : sectionsOf()[0];
  const card = { id: cardId(), p, t: "Nouvelle cartouche", r: "", s: "[À DÉVELOPPER]", x: "", full: "" };
  const at = sel !== null ? sel + 1 : ws.beats.length;
  ws.beats.splice(at, 0, card);
  ws.sel = at;
  render();
  editor();
  save();
  scrollToCard(at);
}

export function drop(target) {
  const from = drag.i;
  if (from === null || target === from || !ws.beats[from] || !ws.beats[target]) return;
  // The dragged card is rebuilt below, so its own dragend never reaches the list.
  drag.i = null;
  ws.sel = placeBefore(ws.beats, from, target);
  render();
  editor();
  save();
}

export function mv(i, d) {
  const j = i + d;
  if (!ws.beats[i] || j < 0 || j >= ws.beats.length) return;
  [ws.beats[i], ws.beats[j]] = [ws.beats[j], ws.beats[i]];
  ws.sel = j;
  render();
  editor();
  save();
}

export function assignSection(i, name) {
  if (!ws.beats[i]) return;
  ws.sel = placeInSection(ws.beats, i, name);
  render();
  editor();
  save();
  scrollToCard(ws.sel);
}

export function moveToSection(i, name) {
  if (!ws.beats[i]) return;
  const selId = ws.beats[ws.sel]?.id;
  placeInSection(ws.beats, i, name);
  const at = selId === undefined ? -1 : ws.beats.findIndex((c) => c.id === selId);
  ws.sel = at < 0 ? null : at;
  render();
  editor();
  save();
}

export async function cardSetSection(i, value) {
  if (value !== "__new__") {
    moveToSection(i, value);
    return;
  }
  const answer = await uiPrompt(groupLabel() + " — titre :", "");
  const name = typeof answer === "string" ? answer.trim() : "";
  if (!name) render();
  else moveToSection(i, name);
}

export function cardShiftSection(dir) {
  const card = ws.beats[ws.sel];
  if (!card) return;
  const sections = sectionsOf();
  const k = Math.max(sections.indexOf(card.p), 0) + dir;
  if (k < 0 || k >= sections.length) {
    flash("bord de sections");
    return;
  }
  assignSection(ws.sel, sections[k]);
}

// Ctrl/Meta+←/→ keep their word-by-word caret movement inside text.
function typingTarget(node) {
  if (!node || !(node instanceof Element)) return false;
  return node.matches("input, textarea, select") || Boolean(node.closest("#e_full"));
}

function onKey(e) {
  if (!(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey) return;
  if (!ws.beats[ws.sel] || (hist.card !== null && hist.card !== undefined)) return;
  if (e.key === "ArrowUp" || e.key === "ArrowDown") {
    e.preventDefault();
    mv(ws.sel, e.key === "ArrowUp" ? -1 : 1);
  } else if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
    if (typingTarget(document.activeElement)) return;
    e.preventDefault();
    cardShiftSection(e.key === "ArrowLeft" ? -1 : 1);
  }
}

const cardOf = (e) => e.target.closest?.("#list .card");
const posOf = (node) => Number(node.dataset.i);

function clearDropLines(except) {
  for (const n of document.querySelectorAll("#list .card.dropline")) if (n !== except) n.classList.remove("dropline");
}

// Card events are delegated from the list, which outlives every rendering.
const listEvents = {
  click(e) {
    const node = cardOf(e);
    if (!node) return;
    const i = posOf(node);
    if (e.target.closest(".card-hist")) openHistory(i);
    else if (e.target.closest(".card-del")) deleteCard(i);
    else if (!e.target.closest("select")) selectCard(i);
  },
  change(e) {
    const node = cardOf(e);
    if (node && e.target.matches(".card-sec")) cardSetSection(posOf(node), e.target.value);
  },
  dragstart(e) {
    const node = cardOf(e);
    if (!node) return;
    drag.i = posOf(node);
    node.classList.add("dragging");
    e.dataTransfer.effectAllowed = "move";
    e.dataTransfer.setData("text/plain", String(drag.i));
  },
  dragover(e) {
    const node = cardOf(e);
    if (!node || drag.i === null) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "move";
    clearDropLines(node);
    node.classList.add("dropline");
  },
  dragleave(e) {
    const node = cardOf(e);
    if (node && !node.contains(e.relatedTarget)) node.classList.remove("dropline");
  },
  drop(e) {
    const node = cardOf(e);
    if (!node || drag.i === null) return;
    e.preventDefault();
    drop(posOf(node));
  },
  dragend() {
    drag.i = null;
    for (const n of document.querySelectorAll("#list .card.dragging")) n.classList.remove("dragging");
    clearDropLines(null);
  },
};

let wired = false;
function wire() {
  if (wired) return;
  wired = true;
  const list = listEl();
  for (const [name, handler] of Object.entries(listEvents)) list?.addEventListener(name, handler);
  window.addEventListener("keydown", onKey);
  document.getElementById("addCardBtn")?.addEventListener("click", addCard);
  const statBtn = document.getElementById("statBtn");
  statBtn?.addEventListener("click", () => toggleMenu(statBtn));
  const secBtn = document.getElementById("secBtn");
  secBtn?.addEventListener("click", () => {
    buildSectionMenu();
    toggleMenu(secBtn);
  });
}

globalThis.tessaryn = Object.assign(globalThis.tessaryn || {}, { render, render2, selectCard, sectionsOf });
