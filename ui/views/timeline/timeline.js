// The timeline column: the cards, the filters and the progress gauge. It
// redraws when the model announces a change and asks the commands it is
// given for everything the author does here.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { ws } from "../../model/state.js";
import { groupLabel } from "../../model/records.js";
import { sectionsOf } from "../../model/order.js";
import { onLangApplied } from "../../toolkit/i18n.js";
import { toggleMenu } from "../../toolkit/menus.js";
import { dialogOpen } from "../../toolkit/modal.js";
import { COUNT_NOW_BUDGET, statusColours } from "./cards.js";
import { makeCardList } from "./card-list.js";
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
  const cardList = makeCardList(list);
  const filters = makeFilters(root, cardList);
  const drag = { i: null, node: null }; // position and element of the card being dragged
  const historyOpen = () => ws.histCard !== null;

  function render() {
    if (historyOpen()) return;
    // A card that held the focus hands it on to the card selected after the redraw.
    const hadFocus = list.contains(document.activeElement) && document.activeElement.matches(".card");
    // The menus first: a section filter whose section is gone falls back
    // before the cards are shown through it.
    filters.refresh(true, { cards: false });
    const look = { sections: sectionsOf(ws.beats), group: groupLabel(), colour: statusColours() };
    cardList.sync(ws.beats, ws.sel, look, { left: COUNT_NOW_BUDGET });
    updateGauge(root);
    if (hadFocus) {
      const selected = cardList.nodeAt(ws.sel);
      if (selected && document.activeElement !== selected) selected.focus({ preventScroll: true });
    }
  }

  // Light refresh after a content edit: no card or droplist rebuilt. With a
  // record, only that record's card; without, every card built.
  function render2(edited) {
    if (historyOpen()) return;
    if (edited && typeof edited === "object" && !Array.isArray(edited)) {
      const node = cardList.refreshOne(edited);
      if (node) filters.applyTo(node, edited);
      filters.refresh(false, { cards: false });
    } else {
      cardList.refreshAll(statusColours(), { left: COUNT_NOW_BUDGET });
      filters.refresh(false);
    }
    updateGauge(root);
  }

  // An edit's refresh waits until the frame that shows the edit is painted:
  // a card's count changing in the same frame as the typed letter made the
  // engine repaint everything between the card and the editor (~30 ms).
  // Edits to several cards before then are all refreshed.
  const editedSince = new Set();
  function refreshAfterFrame({ card } = {}) {
    const queued = editedSince.size > 0;
    editedSince.add(card ?? null);
    if (queued) return;
    requestAnimationFrame(() =>
      setTimeout(() => {
        const edited = [...editedSince];
        editedSince.clear();
        if (edited.includes(null)) render2();
        else for (const card of edited) render2(card);
      }, 0),
    );
  }

  // A card of a large project is put in the list before it is scrolled to;
  // a far one is jumped to, as a smooth scroll across thousands of cards
  // would take seconds.
  const reveal = (i, smooth = true) => {
    const far = cardList.bringNear(i);
    cardList.nodeAt(i)?.scrollIntoView({ block: "nearest", behavior: smooth && !far ? "smooth" : "auto" });
  };

  on(EV.PROJECT_LOADED, render);
  on(EV.CARDS_CHANGED, ({ reveal: at }) => {
    render();
    if (at !== undefined && at !== null) reveal(at);
  });
  on(EV.CARD_EDITED, refreshAfterFrame);
  on(EV.PALETTE_CHANGED, () => render2());
  // Texts composed from counts and section words are built in the language.
  onLangApplied(() => {
    cardList.forget();
    render();
  });

  const cardOf = (e) => (e.target instanceof Element ? e.target.closest(".card") : null);
  const posOf = (node) => Number(node.dataset.i);
  const clearDropLines = (except) => {
    for (const n of list.querySelectorAll(".card.dropline")) if (n !== except) n.classList.remove("dropline");
  };

  // The dragged card may have left the list meanwhile (a large project's
  // list holds the cards near the screen only).
  const clearDragMarks = () => {
    drag.node?.classList.remove("dragging");
    drag.node = null;
    for (const n of list.querySelectorAll(".card.dragging")) n.classList.remove("dragging");
    clearDropLines(null);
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
      drag.node = node;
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
      // The dragged card moves in the list, and its own dragend may never
      // reach it: the drag's marks are cleared here.
      const from = drag.i;
      drag.i = null;
      clearDragMarks();
      commands.dropCard(from, posOf(node));
    },
    dragend() {
      drag.i = null;
      clearDragMarks();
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

  return { render, render2, reveal };
}
