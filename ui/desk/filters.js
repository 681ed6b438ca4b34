// The timeline's status and section filters: their menus, their buttons
// and which cards show. The filters live in memory only.
import { ws } from "../workspace/state.js";
import { groupLabel } from "../workspace/records.js";
import { applyLang } from "../shell/i18n.js";
import { filterCount, isShown, secCount, sectionsOf } from "./order.js";

export const FILTER_DEFS = [
  { value: "all", label: "Tout" },
  { value: "[ÉCRIT]", label: "Écrit" },
  { value: "[ESQUISSÉ]", label: "Esquissé" },
  { value: "[À DÉVELOPPER]", label: "À développer" },
  { value: "[À AJOUTER]", label: "À ajouter" },
];

export const filters = { status: "all", section: "all" };

const byId = (id) => document.getElementById(id);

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

export function buildStatusMenu() {
  const list = byId("statList");
  const button = byId("statBtn");
  if (!list || !button) return;
  list.replaceChildren(
    ...FILTER_DEFS.map((d) =>
      entry(d.label, filterCount(ws.beats, d.value), d.value === filters.status, () => {
        closeMenu(list);
        setFilter(d.value);
      }),
    ),
  );
  const active = FILTER_DEFS.find((d) => d.value === filters.status && d.value !== "all");
  button.textContent = active ? active.label + " ▾" : "État ▾";
  button.classList.toggle("on", Boolean(active));
}

export function buildSectionMenu() {
  const list = byId("secList");
  const button = byId("secBtn");
  if (!list || !button) return;
  const sections = sectionsOf(ws.beats);
  if (filters.section !== "all" && !sections.includes(filters.section)) filters.section = "all";
  const group = groupLabel();
  const choose = (value) => () => {
    closeMenu(list);
    setSecFilter(value);
  };
  list.replaceChildren(
    entry("Toutes", secCount(ws.beats, "all"), filters.section === "all", choose("all")),
    ...sections.map((s) => entry(group + " " + s, secCount(ws.beats, s), filters.section === s, choose(s))),
  );
  const on = filters.section !== "all";
  button.textContent = on ? group + " " + filters.section + " ▾" : "Afficher ▾";
  button.classList.toggle("on", on);
}

export function translateStatusMenu() {
  const menu = byId("statMenu");
  if (menu) applyLang(menu);
}

export function applyFilter() {
  for (const node of document.querySelectorAll("#list .card")) {
    const card = ws.beats[Number(node.dataset.i)];
    node.classList.toggle("off", !card || !isShown(card, filters.status, filters.section));
  }
}

export function setFilter(value) {
  filters.status = value;
  buildStatusMenu();
  applyFilter();
  translateStatusMenu();
}

export function setSecFilter(value) {
  filters.section = value;
  buildSectionMenu();
  applyFilter();
}
