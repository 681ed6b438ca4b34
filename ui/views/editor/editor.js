// The editor column: the form of the selected cartouche, written back into
// its record at every keystroke through the commands it is given.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { ws } from "../../model/state.js";
import { STATUTS, groupLabel } from "../../model/records.js";
import { sectionsOf } from "../../model/order.js";
import { noteMeasures, nwords } from "../../model/measures.js";
import { isScript } from "../../model/formatting.js";
import { versionCount } from "../../model/versions.js";
import { el } from "../../toolkit/dom.js";
import { applyLang, onLangApplied } from "../../toolkit/i18n.js";
import { cardTarget } from "../../model/writing-log.js";
import { cardPosition, groupWord, wcGoalText, wcText } from "../../toolkit/phrases.js";
import { loadFull, pastePlain, storedFull } from "./rich-text.js";
import { makeScriptEditor } from "./script-editor.js";
import { readsWhole, trackArea } from "./area-text.js";

const HL_FALLBACK = "rgba(157,194,58,.5)";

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

// `root` is the column; `commands`: editCard, chooseSection, saveVersion,
// openHistory, openPreview.
export function mountEditor(root, commands) {
  const part = (id) => root.querySelector("#" + id);
  const selected = () => ws.beats[ws.sel];
  // The full text as read by the area's tracker: { full, words, valid }.
  function storeText(card, { full, words, valid }) {
    noteMeasures(full, words, valid);
    // The command sees the text it replaces: the day's words count the difference.
    commands.editCard(card, { full });
    wc();
  }
  const script = makeScriptEditor(root, storeText);
  let prose = null; // { area, text }: the prose area and its tracker

  function wc() {
    const out = part("e_wc");
    const card = selected();
    if (!out || !card) return;
    // Rewritten only when it changes: a new text lays the column out again.
    const n = nwords(card.full);
    const target = cardTarget(card);
    const text = target ? wcGoalText(n, target) : wcText(n);
    if (out.textContent !== text) out.textContent = text;
  }

  function trackProse(area) {
    prose?.text.stop();
    prose = { area, text: trackArea(area, { whole: storedFull, grouped: true }) };
    return prose.text;
  }

  // `wholeRead`: after a paste, an undo or a redo the area is read from scratch.
  function storeFull(wholeRead = false) {
    const card = selected();
    const area = part("e_full");
    if (!card || !area) return;
    if (isScript()) return script.saveScript(wholeRead);
    const text = prose?.area === area ? prose.text : trackProse(area);
    storeText(card, text.read(wholeRead));
  }

  function valider(on) {
    const area = part("e_full");
    if (!selected() || !area) return;
    area.focus();
    const hl = getComputedStyle(document.body).getPropertyValue("--hl1").trim() || HL_FALLBACK;
    // A highlight needs a styled span; bold and italic typed afterwards must
    // stay b and i elements, so the mode is switched back off at once.
    document.execCommand("styleWithCSS", false, true);
    document.execCommand("hiliteColor", false, on ? hl : "transparent");
    document.execCommand("styleWithCSS", false, false);
    storeFull();
  }

  function historyButton(count) {
    const b = el(
      "button",
      { type: "button", id: "e_histBtn" },
      "📜 Voir l'historique (",
      el("span", { id: "e_hcount", text: String(count) }),
      ")",
    );
    b.addEventListener("click", () => commands.openHistory(ws.sel));
    return b;
  }

  function form(card, i) {
    const group = groupWord(groupLabel());
    const title = el("input", { id: "e_t", type: "text", value: card.t });
    title.addEventListener("input", () => commands.editCard(card, { t: title.value }));

    const section = el(
      "select",
      { id: "e_p" },
      ...sectionsOf(ws.beats).map((s) => option(s, s, s === card.p)),
      option("__new__", "＋ " + group + "…", false),
    );
    section.dataset.notr = ""; // section names are the author's: never swept
    section.addEventListener("change", () => commands.chooseSection(card, section.value));

    const status = el("select", { id: "e_s" }, ...STATUTS.map((s) => option(s, s, s === card.s)));
    status.addEventListener("change", () => commands.editCard(card, { s: status.value }));

    const summary = el("textarea", { id: "e_x", value: card.x });
    summary.addEventListener("input", () => commands.editCard(card, { x: summary.value }));

    const area = el("div", { id: "e_full", class: "rte", contentEditable: "true", spellcheck: true });
    area.setAttribute("spellcheck", "true");
    const elBar = el("div", { id: "e_scriptbar", class: "scriptbar", hidden: true });
    if (isScript()) script.setUp(area, elBar, card);
    else {
      loadFull(area, card.full);
      trackProse(area).prime();
      let pasting = false;
      area.addEventListener("input", (e) => storeFull(pasting || readsWhole(e)));
      area.addEventListener("paste", (e) => {
        pasting = true;
        try {
          pastePlain(e);
        } finally {
          pasting = false;
        }
      });
    }

    const versions = versionCount(card);
    return [
      el("h3", { class: "ed-head", text: "Éditer la cartouche" }),
      el("div", { class: "ed-pos", text: cardPosition(i + 1, ws.beats.length) }),
      label("Titre"),
      title,
      el("div", { class: "ed-row" }, el("div", {}, label(group), section), el("div", {}, label("Statut"), status)),
      label("Résumé", "(face de la carte)"),
      summary,
      el("label", { class: "flabel" }, "Texte complet — le chapitre", " ", el("span", { id: "e_wc", class: "wc" })),
      el(
        "div",
        { class: "ed-tools" },
        button("✓ Valider la sélection", () => valider(true), true),
        button("✗ Retirer", () => valider(false), true),
        button("👁 Aperçu", () => commands.openPreview()),
        el("span", { class: "hint", text: "surligne en vert le validé — le blanc reste à retravailler" }),
      ),
      elBar,
      area,
      el(
        "div",
        { class: "ed-versions" },
        button("🕘 Enregistrer une version", () => commands.saveVersion()),
        historyButton(versions),
        el("span", { class: "hint", text: "25 versions max, buffer tournant" }),
      ),
    ];
  }

  function render() {
    if (ws.histCard !== null) return;
    const card = selected();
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

  on(EV.PROJECT_LOADED, render);
  on(EV.CARDS_CHANGED, render);
  // A target set for the open cartouche shows in its count.
  on(EV.STATS_CHANGED, wc);
  onLangApplied(render);

  // The area's text read whole, as stored without any tracking.
  function wholeText() {
    const area = part("e_full");
    if (!area) return null;
    return isScript() ? area.innerHTML : storedFull(area);
  }

  return { render, valider, wc, script, wholeText };
}
