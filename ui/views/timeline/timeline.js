// The timeline column: the cards, the filters and the progress gauge. It
// redraws when the model announces a change and asks the commands it is
// given for everything the author does here.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { ws } from "../../model/state.js";
import { groupLabel } from "../../model/records.js";
import { sectionsOf } from "../../model/order.js";
import { applyLang, onLangApplied } from "../../toolkit/i18n.js";
import { toggleMenu } from "../../toolkit/menus.js";
import { dialogOpen } from "../../toolkit/modal.js";
import { COUNT_NOW_BUDGET, buildCard, countLater, refreshCard, statusColours } from "./cards.js";
import { makeFilters } from "./filters.js";
import { updateGauge } from "./gauge.js";

// Ctrl/Meta+←/→ keep their word-by-word caret movement inside text.
function typingTarget(node) {
  if (!node || !(node instanceof Element)) return false;
  return node.matches("input, textarea, select") || Boolean(node.closest("[contenteditable=true]"));
}

// `root` holds the column; `commands`: selectCard, addCard, dropCard, mv,
// cardSetSection, cardShiftSection, deleteCard, openHistory.
export function mountTimeline(root, commands) {
  const list = root.querySelector("#list");
  const filters = makeFilters(root);
  const drag = { i: null }; // position of the card being dragged
  const historyOpen = () => ws.histCard !== null;

  function render() {
    if (historyOpen()) return;
    // A card that held the focus hands it on to the card selected after the redraw.
    const hadFocus = list.contains(document.activeElement) && document.activeElement.matches(".card");
    const later = [];
    const budget = { left: COUNT_NOW_BUDGET };
    const options = { sections: sectionsOf(ws.beats), group: groupLabel(), colour: statusColours(), later, budget };
    list.replaceChildren(...ws.beats.map((card, i) => buildCard(card, i, { ...options, selected: i === ws.sel })));
    countLater(later, options.colour);
    filters.refresh(true);
    updateGauge(root);
    applyLang(list);
    if (hadFocus) list.querySelector(`.card[data-i="${ws.sel}"]`)?.focus({ preventScroll: true });
  }

  // Light refresh after a content edit: no card or droplist rebuilt.
  function render2() {
    if (historyOpen()) return;
    const colour = statusColours();
    const later = [];
    const budget = { left: COUNT_NOW_BUDGET };
    for (const node of list.querySelectorAll(".card")) {
      const card = ws.beats[Number(node.dataset.i)];
      if (card && !refreshCard(node, card, colour, { budget })) later.push([node, card]);
    }
    countLater(later, colour);
    filters.refresh(false);
    updateGauge(root);
    applyLang(list);
  }

  // An edit's refresh waits until the frame that shows the edit is painted:
  // a card's count changing in the same frame as the typed letter made the
  // engine repaint everything between the card and the editor (~30 ms).
  let refreshQueued = false;
  function refreshAfterFrame() {
    if (refreshQueued) return;
    refreshQueued = true;
    requestAnimationFrame(() =>
      setTimeout(() => {
        refreshQueued = false;
        render2();
      }, 0),
    );
  }

  const reveal = (i) =>
    list.querySelector(`.card[data-i="${i}"]`)?.scrollIntoView({ block: "nearest", behavior: "smooth" });

  on(EV.PROJECT_LOADED, render);
  on(EV.CARDS_CHANGED, ({ reveal: at }) => {
    render();
    if (at !== undefined && at !== null) reveal(at);
  });
  on(EV.CARD_EDITED, refreshAfterFrame);
  on(EV.PALETTE_CHANGED, render2);
  // Texts composed from counts and section words are built in the language.
  onLangApplied(render);

  const cardOf = (e) => (e.target instanceof Element ? e.target.closest(".card") : null);
  const posOf = (node) => Number(node.dataset.i);
  const clearDropLines = (except) => {
    for (const n of list.querySelectorAll(".card.dropline")) if (n !== except) n.classList.remove("dropline");
  };

  // Card events are delegated from the list, which outlives every rendering.
  const listEvents = {
    click(e) {
      const node = cardOf(e);
      if (!node) return;
      const i = posOf(node);
      if (e.target.closest(".card-hist")) commands.openHistory(i);
      else if (e.target.closest(".card-del")) commands.deleteCard(i);
      else if (!e.target.closest("select")) commands.selectCard(i);
    },
    change(e) {
      const node = cardOf(e);
      const card = node && ws.beats[posOf(node)];
      if (card && e.target.matches(".card-sec")) commands.cardSetSection(card, e.target.value);
    },
    keydown(e) {
      const node = cardOf(e);
      if (!node || e.target !== node || (e.key !== "Enter" && e.key !== " ")) return;
      e.preventDefault();
      commands.selectCard(posOf(node));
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
      // The dragged card is rebuilt, so its own dragend never reaches the list.
      const from = drag.i;
      drag.i = null;
      commands.dropCard(from, posOf(node));
    },
    dragend() {
      drag.i = null;
      for (const n of list.querySelectorAll(".card.dragging")) n.classList.remove("dragging");
      clearDropLines(null);
    },
  };
  for (const [name, handler] of Object.entries(listEvents)) list.addEventListener(name, handler);

  window.addEventListener("keydown", (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey) return;
    if (!ws.beats[ws.sel] || historyOpen() || dialogOpen()) return;
    if (e.key === "ArrowUp" || e.key === "ArrowDown") {
      e.preventDefault();
      commands.mv(ws.sel, e.key === "ArrowUp" ? -1 : 1);
    } else if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
      if (typingTarget(document.activeElement)) return;
      e.preventDefault();
      commands.cardShiftSection(e.key === "ArrowLeft" ? -1 : 1);
    }
  });

  root.querySelector("#addCardBtn")?.addEventListener("click", () => commands.addCard());
  const statBtn = root.querySelector("#statBtn");
  statBtn?.addEventListener("click", () => toggleMenu(statBtn));
  const secBtn = root.querySelector("#secBtn");
  secBtn?.addEventListener("click", () => {
    filters.buildSectionMenu();
    toggleMenu(secBtn);
  });

  return { render, render2 };
}
