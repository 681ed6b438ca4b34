// The editor column: the form of the selected cartouche, written back into
// its record at every keystroke.
import { ws } from "../workspace/state.js";
import { save } from "../workspace/storage.js";
import { STATUTS, groupLabel } from "../workspace/records.js";
import { uiPrompt } from "../shell/dialogs.js";
import { applyLang } from "../shell/i18n.js";
import { openPreview } from "../publishing/preview.js";
import { nwords } from "./measures.js";
import { hist, histSnap, openHistory, renderHistEditor } from "./versions.js";
import { assignSection, render2, sectionsOf } from "./timeline.js";
import { wcText } from "./faces.js";
import { loadFull, pastePlain, storedFull } from "./rich-text.js";

const HL_FALLBACK = "rgba(157,194,58,.5)";
const byId = (id) => document.getElementById(id);

function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === "class") node.className = v;
    else if (k === "text") node.textContent = v;
    else node[k] = v;
  }
  node.append(...children);
  return node;
}

const label = (text, hint) => el("label", { class: "flabel" }, text, ...(hint ? [" ", el("em", { text: hint })] : []));

function button(text, action, keepFocus = false) {
  const b = el("button", { type: "button", text });
  // Keeping the focus in the text keeps the author's selection there.
  if (keepFocus) b.addEventListener("mousedown", (e) => e.preventDefault());
  b.addEventListener("click", action);
  return b;
}

function option(value, text, selected) {
  return el("option", { value, text, selected });
}

export function wc() {
  const out = byId("e_wc");
  const card = ws.beats[ws.sel];
  if (out && card) out.textContent = wcText(nwords(card.full));
}

// After every content edit: the record is already written.
function edited() {
  render2();
  save();
}

function storeFull() {
  const card = ws.beats[ws.sel];
  const area = byId("e_full");
  if (!card || !area) return;
  card.full = storedFull(area);
  wc();
  edited();
}

export function valider(on) {
  const area = byId("e_full");
  if (!ws.beats[ws.sel] || !area) return;
  area.focus();
  const hl = getComputedStyle(document.body).getPropertyValue("--hl1").trim() || HL_FALLBACK;
  document.execCommand("styleWithCSS", false, true);
  document.execCommand("hiliteColor", false, on ? hl : "transparent");
  storeFull();
}

async function chooseSection(select) {
  const i = ws.sel;
  let name = select.value;
  if (name === "__new__") {
    const answer = await uiPrompt(groupLabel() + " — titre :", "");
    name = typeof answer === "string" ? answer.trim() : "";
    if (!name || ws.sel !== i) {
      editor();
      return;
    }
  }
  assignSection(i, name);
}

function historyButton(count) {
  const b = el("button", { type: "button", id: "e_histBtn" }, "📜 Voir l'historique (", el("span", { id: "e_hcount", text: String(count) }), ")");
  b.addEventListener("click", () => openHistory(ws.sel));
  return b;
}

function form(card, i) {
  const group = groupLabel();
  const title = el("input", { id: "e_t", type: "text", value: card.t });
  title.addEventListener("input", () => {
    card.t = title.value;
    edited();
  });

  const section = el(
    "select",
    { id: "e_p" },
    ...sectionsOf().map((s) => option(s, s, s === card.p)),
    option("__new__", "＋ " + group + "…", false),
  );
  section.addEventListener("change", () => chooseSection(section));

  const status = el("select", { id: "e_s" }, ...STATUTS.map((s) => option(s, s, s === card.s)));
  status.addEventListener("change", () => {
    card.s = status.value;
    edited();
  });

  const summary = el("textarea", { id: "e_x", value: card.x });
  summary.addEventListener("input", () => {
    card.x = summary.value;
    edited();
  });

  const area = el("div", { id: "e_full", class: "rte", contentEditable: "true", spellcheck: true });
  area.setAttribute("spellcheck", "true");
  loadFull(area, card.full);
  area.addEventListener("input", storeFull);
  area.addEventListener("paste", pastePlain);

  const versions = (Array.isArray(card.hist) ? card.hist : []).length;
  return [
    el("h3", { class: "ed-head", text: "Éditer la cartouche" }),
    el("div", { class: "ed-pos", text: "Carte n°" + (i + 1) + " sur " + ws.beats.length }),
    label("Titre"),
    title,
    el(
      "div",
      { class: "ed-row" },
      el("div", {}, label(group), section),
      el("div", {}, label("Statut"), status),
    ),
    label("Résumé", "(face de la carte)"),
    summary,
    el("label", { class: "flabel" }, "Texte complet — le chapitre", " ", el("span", { id: "e_wc", class: "wc" })),
    el(
      "div",
      { class: "ed-tools" },
      button("✓ Valider la sélection", () => valider(true), true),
      button("✗ Retirer", () => valider(false), true),
      button("👁 Aperçu", () => openPreview()),
      el("span", { class: "hint", text: "surligne en vert le validé — le blanc reste à retravailler" }),
    ),
    el("div", { id: "elBar", class: "el-bar", hidden: true }),
    area,
    el(
      "div",
      { class: "ed-versions" },
      button("🕘 Enregistrer une version", () => histSnap(true)),
      historyButton(versions),
      el("span", { class: "hint", text: "25 versions max, buffer tournant" }),
    ),
  ];
}

export function editor() {
  const root = byId("editor");
  if (!root) return;
  if (hist.card !== null && hist.card !== undefined) {
    renderHistEditor();
    return;
  }
  const card = ws.beats[ws.sel];
  if (!card) {
    root.replaceChildren(
      el(
        "div",
        { class: "empty" },
        el("div", { text: "Clique une cartouche pour l'éditer," }),
        el("div", { text: "ou attrape-la par ⠿ pour la déplacer." }),
      ),
    );
  } else {
    root.replaceChildren(el("div", { class: "ed-form" }, ...form(card, ws.sel)));
    wc();
  }
  applyLang(root);
}

globalThis.tessaryn = Object.assign(globalThis.tessaryn || {}, { editor, valider, wc });
