// The manuscript import dialog: what the file holds, where cartouches begin,
// optional sections from a higher heading level, a live preview, and the
// import that replaces the current project's cartouches.
import {
  DEFAULT_MARKER,
  buildFromDoc,
  busiestLevel,
  cut,
  docLevels,
  forgetDocParas,
  heldDocParas,
  holdDocParas,
} from "../../model/manuscript.js";
import { el } from "../../toolkit/dom.js";
import { flash } from "../../toolkit/flash.js";
import { alertT, confirmT } from "../../toolkit/dialogs.js";
import { LANG, applyLang, tr } from "../../toolkit/i18n.js";
import { closeModal, openModal } from "../../toolkit/modal.js";

const PREVIEW_TITLES = 4;
const PREVIEW_TITLE_CHARS = 22;

// "Titre 2", in the interface's language.
const levelName = (level) => tr("Titre " + level);

const cardCount = (n) => n + " " + tr("cartouche(s)");

// The author's own words: the translation sweep leaves them as they are.
function own(tag, text) {
  const node = el(tag, { text });
  node.dataset.notr = "";
  return node;
}

// `commands`: readDocParas(file) → paragraphs (throws with the reason), replaceCards(cards) → saved.
export function mountDocImport(root, commands) {
  const part = (id) => root.querySelector("#" + id);
  let levels = new Map();
  let reading = 0;

  function docOpts() {
    const split = part("docSplit").value;
    if (split === "marker") {
      return { mode: "marker", marker: part("docMarker").value.trim() || DEFAULT_MARKER, sectionLevel: 0 };
    }
    return { mode: "level", level: Number(split.slice(4)), sectionLevel: Number(part("docSection").value) || 0 };
  }

  function docPreview() {
    const line = part("docPrev");
    const paragraphs = heldDocParas();
    let cards;
    try {
      if (!paragraphs) throw new Error("rien à lire");
      cards = buildFromDoc(paragraphs, docOpts());
    } catch {
      line.replaceChildren();
      return;
    }
    const shown = [el("b", { text: cardCount(cards.length) })];
    if (cards.length) {
      const titles = cards.slice(0, PREVIEW_TITLES).map((c) => cut(c.t, PREVIEW_TITLE_CHARS));
      // French spaces its colon; English does not.
      shown.push(LANG === "fr" ? " : " : ": ", own("span", titles.join(" · ") + (cards.length > PREVIEW_TITLES ? "…" : "")));
    }
    line.replaceChildren("→ ", ...shown);
  }

  function docSplitChange() {
    const split = part("docSplit").value;
    part("docMarkerRow").hidden = split !== "marker";
    const chosen = split.startsWith("lvl:") ? Number(split.slice(4)) : 0;
    const upper = chosen ? [...levels.keys()].filter((level) => level < chosen) : [];
    part("docSection").replaceChildren(
      el("option", { value: "0", text: tr("Aucune") }),
      ...upper.map((level) => el("option", { value: String(level), text: levelName(level) })),
    );
    part("docSection").value = "0";
    part("docSecRow").hidden = upper.length === 0;
    docPreview();
  }

  function openDocImport(name) {
    const paragraphs = heldDocParas() || [];
    levels = docLevels(paragraphs);
    const filled = paragraphs.filter((p) => p.text).length;
    const headings = [...levels].map(([level, n]) => `${levelName(level)} (${n})`).join(", ");
    part("docInfo").replaceChildren(
      own("b", name),
      ` — ${filled} ${tr("paragraphes")} · ` + (levels.size ? `${tr("titres :")} ${headings}` : tr("aucun style de titre détecté")),
    );
    part("docSplit").replaceChildren(
      ...[...levels].map(([level, n]) => el("option", { value: "lvl:" + level, text: `${levelName(level)} — ${cardCount(n)}` })),
      el("option", { value: "marker", text: tr("Marqueur texte (ex. « Chapitre »)") }),
    );
    const busiest = busiestLevel(levels);
    part("docSplit").value = busiest ? "lvl:" + busiest : "marker";
    docSplitChange();
    openModal(root.id);
    applyLang(root);
  }

  const closeDocImport = () => closeModal(root.id);

  // Only the file chosen last opens the dialog.
  async function importDoc(file) {
    if (!file) return;
    const mine = ++reading;
    flash("lecture du document…");
    let paragraphs;
    try {
      paragraphs = await commands.readDocParas(file);
    } catch (e) {
      if (mine === reading) alertT("Import impossible : " + String(e?.message || e));
      return;
    }
    if (mine !== reading) return;
    holdDocParas(paragraphs);
    openDocImport(file.name);
  }

  async function doDocImport() {
    const paragraphs = heldDocParas();
    if (!paragraphs) return;
    const cards = buildFromDoc(paragraphs, docOpts());
    if (!cards.length) {
      flash("rien à importer");
      return;
    }
    const question =
      "Importer " +
      cards.length +
      " cartouche(s) ?\n\n⚠ Remplace le contenu du projet courant (crée d'abord un projet vide si besoin).";
    if (!confirmT(question)) return;
    closeDocImport();
    const saved = commands.replaceCards(cards);
    forgetDocParas();
    // After the save's own "enregistré ✓", which would otherwise replace it;
    // not when nothing was imported or written.
    if (await saved) flash("document importé ✓");
  }

  part("docSplit").addEventListener("change", docSplitChange);
  part("docSection").addEventListener("change", docPreview);
  part("docMarker").addEventListener("input", docPreview);
  part("docImportBtn").addEventListener("click", () => doDocImport());

  return { importDoc, openDocImport, closeDocImport, docSplitChange, docOpts, docPreview, doDocImport };
}
