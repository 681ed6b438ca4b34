// The timeline's status and section filters: their menus, their buttons
// and which cards show. The filters live in memory only.
import { ws } from "../../model/state.js";
import { groupLabel } from "../../model/records.js";
import { filterCount, isShown, secCount, secCounts, sectionsOf } from "../../model/order.js";
import { applyLang, tr } from "../../toolkit/i18n.js";
import { groupWord } from "../../toolkit/phrases.js";

export const FILTER_DEFS = [
  { value: "all", label: "Tout" },
  { value: "[ÉCRIT]", label: "Écrit" },
  { value: "[ESQUISSÉ]", label: "Esquissé" },
  { value: "[À DÉVELOPPER]", label: "À développer" },
  { value: "[À AJOUTER]", label: "À ajouter" },
];

function entry(label, count, on, choose) {
  const item = document.createElement("button");
  item.type = "button";
  item.className = "mi" + (on ? " on" : "");
  // The active label is one composed text, so the translation leaves it as is.
  item.append(document.createTextNode(on ? "✓ " + label : label));
  const n = document.createElement("span");
  n.className = "count";
  n.textContent = String(count);
  item.append(n);
  item.addEventListener("click", choose);
  return item;
}

function closeMenu(list) {
  list.closest(".menu")?.classList.remove("open");
}

// `cards` is the card list, which shows the cards the filters let through.
export function makeFilters(root, cards) {
  const state = { status: "all", section: "all" };
  const part = (sel) => root.querySelector(sel);

  let statusShown = null; // what the status menu shows: rebuilt only when that changes

  function buildStatusMenu() {
    const list = part("#statList");
    const button = part("#statBtn");
    if (!list || !button) return;
    // A keystroke changes no count: the column is then not laid out again.
    const counts = FILTER_DEFS.map((d) => filterCount(ws.beats, d.value));
    const shown = JSON.stringify([state.status, tr("État ▾"), counts]);
    if (shown !== statusShown) {
      statusShown = shown;
      list.replaceChildren(
        ...FILTER_DEFS.map((d, k) =>
          entry(d.label, counts[k], d.value === state.status, () => {
            closeMenu(list);
            setFilter(d.value);
          }),
        ),
      );
    }
    const active = FILTER_DEFS.find((d) => d.value === state.status && d.value !== "all");
    const label = active ? tr(active.label) + " ▾" : tr("État ▾");
    if (button.textContent !== label) button.textContent = label;
    button.classList.toggle("on", Boolean(active));
  }

  function buildSectionMenu() {
    const list = part("#secList");
    const button = part("#secBtn");
    if (!list || !button) return;
    const sections = sectionsOf(ws.beats);
    if (state.section !== "all" && !sections.includes(state.section)) state.section = "all";
    const group = groupWord(groupLabel());
    const counts = secCounts(ws.beats);
    const choose = (value) => () => {
      closeMenu(list);
      setSecFilter(value);
    };
    list.replaceChildren(
      entry(tr("Toutes"), secCount(ws.beats, "all"), state.section === "all", choose("all")),
      ...sections.map((s) => entry(group + " " + s, counts.get(s) ?? 0, state.section === s, choose(s))),
    );
    const on = state.section !== "all";
    button.textContent = on ? group + " " + state.section + " ▾" : tr("Afficher ▾");
    button.classList.toggle("on", on);
  }

  const translateStatusMenu = () => {
    const menu = part("#statMenu");
    if (menu) applyLang(menu);
  };

  const shows = (card) => Boolean(card) && isShown(card, state.status, state.section);

  function applyFilter() {
    cards.applyFilter(shows);
  }

  // One edited card (`node` its element in the list, or null).
  function applyTo(node, card) {
    const shown = shows(card);
    if (cards.isLarge()) {
      if (shown !== Boolean(node)) applyFilter();
    } else if (node) node.classList.toggle("off", !shown);
  }

  function setFilter(value) {
    state.status = value;
    buildStatusMenu();
    applyFilter();
    translateStatusMenu();
  }

  function setSecFilter(value) {
    state.section = value;
    buildSectionMenu();
    applyFilter();
  }

  // After a rendering: the counts, and the section menu when sections may
  // have changed; the visibility of every card unless `cards` is false (an
  // edit applies it to its own card).
  function refresh(sectionsToo, { cards: all = true } = {}) {
    buildStatusMenu();
    if (sectionsToo) buildSectionMenu();
    if (all) applyFilter();
    translateStatusMenu();
  }

  cards.applyFilter(shows);
  return { refresh, applyTo, buildSectionMenu, setFilter, setSecFilter };
}
