// The history of a cartouche: while one is open it takes over the timeline's
// card list (the version list) and the editor column (one version, or two
// compared word by word). It draws on the same announcements as the regions
// it stands in for, which keep still meanwhile.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { parseFragment } from "../../platform/markup.js";
import { ws } from "../../model/state.js";
import { trimWS } from "../../model/measures.js";
import { chronos, histFmt, histOf, hv, txtOf, versionFace } from "../../model/versions.js";
import { diffSteps } from "../../model/word-diff.js";
import { el } from "../../toolkit/dom.js";
import { dialogOpen } from "../../toolkit/modal.js";
import { applyLang, onLangApplied } from "../../toolkit/i18n.js";
import { wordCount } from "../../toolkit/phrases.js";

const SCRIPT_TYPES = new Set(["scenario", "theatre"]);
// A comparison that takes longer than this is finished in slices, so the
// window keeps answering meanwhile; its two sides are drawn in slices too.
const SYNC_MS = 30;
const SLICE_MS = 16;
const DRAW_MS = 6;
// What the page lays out and paints in one frame after a slice is drawn.
const DRAW_WEIGHT = 6000;
const SIMPLIFIED = "⚠ comparaison simplifiée : versions trop différentes, alignées par paragraphes";

function button(text, className, action) {
  const b = el("button", { type: "button", class: className, text });
  if (action) b.addEventListener("click", action);
  return b;
}

// The author's words are shown as written, never swept by the translation.
function authors(node) {
  node.dataset.notr = "";
  return node;
}
const titleOf = (card) => authors(el("span", { class: "h-title", text: String(card.t ?? "") }));

const emptyLines = (...lines) => el("div", { class: "empty" }, ...lines.map((text) => el("div", { text })));

// One side of a comparison, from its runs of tokens marked alike, in parts
// of a few lines cut after a line break, handed over one at a time with
// their weight (a quarter of their characters, and marks that count for
// more). Parts are gathered in blocks of a few hundred lines: a block out of
// sight is not laid out, so a long text shows at once, and there are few
// enough blocks for the page to find those in sight at each frame.
const PART_LINES = 6;
const BLOCK_PARTS = 40;
const MARK_WEIGHT = 60;
function* tokParts(runs, side) {
  const mark = side === "left" ? "rem" : "add";
  let nodes = [];
  let lines = 0;
  let weight = 0;
  const add = (t, on) => {
    if (!t) return;
    nodes.push(on ? el("span", { class: "d-" + mark, text: t }) : document.createTextNode(t));
    weight += (t.length >> 2) + (on ? MARK_WEIGHT : 0);
  };
  const block = () => {
    const out = { node: el("div", { class: "hv-part" }, ...nodes), weight };
    nodes = [];
    lines = 0;
    weight = 0;
    return out;
  };
  for (const { t, mark: m } of runs) {
    const on = m === mark;
    let from = 0;
    for (let nl = t.indexOf("\n"); nl >= 0; nl = t.indexOf("\n", nl + 1)) {
      if (++lines < PART_LINES) continue;
      add(t.slice(from, nl + 1), on);
      from = nl + 1;
      yield block();
    }
    add(t.slice(from), on);
  }
  if (nodes.length) yield block();
}

// `listRoot` is the timeline's card list, `editorRoot` the editor column.
// `commands`: showVersion, toggleCompare, leaveCompare, closeHistory,
// restoreVersion, deleteVersion; `formatBody(full)` gives the formatted body
// markup of a script version; `loadRich(node, full)` shows a rich text.
export function mountHistory(listRoot, editorRoot, commands) {
  const open = () => ws.histCard !== null;
  let generation = 0; // the comparison being computed belongs to the latest drawing
  let lastDiff = null; // { a, b, result }: the same two texts are not compared twice

  function heading(card, count) {
    return el(
      "div",
      { class: "hl-head" },
      el("span", { text: "Historique · " }),
      titleOf(card),
      " · " + count + " ",
      el("span", { text: count > 1 ? "versions" : "version" }),
    );
  }

  function entry(version, k) {
    const tick = hv.cmp.indexOf(k);
    const shown = hv.cmp.length === 0 && k === hv.ver;
    const face = versionFace(version.full);
    const node = el(
      "div",
      { class: "hl-entry" + (shown ? " shown" : "") + (tick >= 0 ? " ticked" : "") },
      el(
        "div",
        { class: "hl-row" },
        el(
          "span",
          { class: "hl-label" },
          el("span", { class: "hl-when", text: "V." + (k + 1) + " – " + histFmt(version.ts) }),
          tick >= 0 ? el("span", { class: "muted hl-ab", text: tick === 0 ? " (A)" : " (B)" }) : "",
        ),
        el("button", { type: "button", class: "hl-tick" + (tick >= 0 ? " on" : ""), text: "⇄" }),
      ),
      el("div", { class: "hl-wc", text: wordCount(face.words) }),
      authors(el("div", { class: "hl-prev", text: face.preview })),
    );
    node.dataset.k = String(k);
    return node;
  }

  function renderHistList() {
    const card = ws.histCard;
    const versions = chronos(card);
    const nodes = [heading(card, versions.length)];
    if (versions.length > 1) {
      const ticked = hv.cmp.length ? " (" + hv.cmp.length + "/2)" : "";
      nodes.push(el("div", { class: "hl-hint" }, el("span", { text: "⇄ coche deux versions pour les comparer côte à côte" }), ticked));
    }
    if (!versions.length) {
      nodes.push(emptyLines("Aucune version enregistrée.", "Utilise « Enregistrer une version » dans l'éditeur."));
    }
    nodes.push(...versions.map(entry));
    nodes.push(button("✕ Fermer l'historique", "hl-close"));
    listRoot.replaceChildren(el("div", { class: "hl" }, ...nodes));
    applyLang(listRoot);
  }

  function versionBody(full) {
    if (SCRIPT_TYPES.has(ws.CUR_TYPE)) {
      const body = authors(el("div", { class: "hv-body fmtbody" + (ws.CUR_TYPE === "scenario" ? " is-sp" : "") }));
      body.append(parseFragment(commands.formatBody(full), "history"));
      return body;
    }
    if (!trimWS(txtOf(full))) {
      const empty = el("div", { class: "hv-body" }, el("i", { text: "(vide)" }));
      applyLang(empty);
      return empty;
    }
    const body = authors(el("div", { class: "hv-body hv-rich" }));
    commands.loadRich(body, full);
    return body;
  }

  function versionView(card, versions) {
    const k = hv.ver;
    const version = versions[k];
    if (!version) return [emptyLines("Pas de version à afficher.", "Enregistre une version depuis l'éditeur.")];
    const head = el(
      "div",
      { class: "hv-head" },
      el("b", { text: "Version V" + (k + 1) }),
      " ",
      el(
        "span",
        { class: "muted" },
        "— " + histFmt(version.ts),
        el("span", { text: " · aperçu lecture seule « " }),
        titleOf(card),
        " »",
      ),
    );
    const tools = el(
      "div",
      { class: "hv-tools" },
      button("↩ Restaurer cette version", "hv-restore", () => commands.restoreVersion()),
      button("🗑 Supprimer", "hv-delete", () => commands.deleteVersion()),
    );
    applyLang(head);
    applyLang(tools);
    return [head, tools, versionBody(version.full)];
  }

  // Fills the two columns once the comparison is done, a slice of blocks
  // per turn of the page; the tool row says the comparison is under way
  // until both are drawn, then whether it was simplified. A newer drawing
  // of the view stops both the comparison and the drawing.
  function compareInto(left, right, note, a, b) {
    const gen = ++generation;
    const live = () => gen === generation;
    let waiting = false;
    const say = (node) => {
      note.replaceChildren(...(node ? [node] : []));
      applyLang(note);
    };
    const wait = () => {
      if (!waiting) say(el("span", { class: "hv-wait", text: "comparaison en cours…" }));
      waiting = true;
    };
    const draw = (result) => {
      const sides = [left, right].map((root, k) => ({ root, parts: tokParts(k ? result.right : result.left, k ? "right" : "left"), block: null, count: 0 }));
      const slice = () => {
        if (!live()) return;
        const end = performance.now() + DRAW_MS;
        let more;
        let weight = 0;
        do {
          more = false;
          for (const side of sides) {
            const r = side.parts.next();
            if (r.done) continue;
            if (side.count++ % BLOCK_PARTS === 0) side.root.append((side.block = authors(el("div", { class: "hv-block" }))));
            side.block.append(r.value.node);
            weight += r.value.weight;
            more = true;
          }
        } while (more && weight < DRAW_WEIGHT && performance.now() < end);
        if (more) {
          wait();
          setTimeout(slice, 0);
        } else say(result.simplified ? el("span", { class: "hv-simplified", text: SIMPLIFIED }) : null);
      };
      slice();
    };
    if (lastDiff && lastDiff.a === a && lastDiff.b === b) return draw(lastDiff.result);
    const steps = diffSteps(a, b);
    const run = (budget) => {
      if (!live()) return;
      const end = performance.now() + budget;
      for (;;) {
        const r = steps.next();
        if (r.done) {
          lastDiff = { a, b, result: r.value };
          return draw(r.value);
        }
        if (performance.now() > end) break;
      }
      wait();
      setTimeout(() => run(SLICE_MS), 0);
    };
    run(SYNC_MS);
  }

  function compareView(card, versions) {
    const [ka, kb] = hv.cmp;
    const [va, vb] = [versions[ka], versions[kb]];
    const head = el(
      "div",
      { class: "hv-head" },
      el("b", {}, el("span", { text: "Comparaison V" }), String(ka + 1), " ⇄ V" + (kb + 1)),
      " ",
      el(
        "span",
        { class: "muted" },
        "« ",
        titleOf(card),
        " » — ",
        el("span", { class: "d-rem", text: "retiré" }),
        " / ",
        el("span", { class: "d-add", text: "ajouté" }),
      ),
    );
    const note = el("span", { class: "hv-note" });
    const tools = el("div", { class: "hv-tools" }, button("✕ Quitter la comparaison", "hv-leave", () => commands.leaveCompare()), note);
    const left = el("div", { class: "hv-diff" });
    const right = el("div", { class: "hv-diff" });
    const column = (k, version, text) =>
      el("div", { class: "hv-col" }, el("div", { class: "hv-colhead", text: "V" + (k + 1) + " — " + histFmt(version.ts) }), text);
    applyLang(head);
    applyLang(tools);
    const cols = el("div", { class: "hv-cols" }, column(ka, va, left), column(kb, vb, right));
    compareInto(left, right, note, txtOf(va.full), txtOf(vb.full));
    return [head, tools, cols];
  }

  function renderHistEditor() {
    const card = ws.histCard;
    const versions = chronos(card);
    generation++;
    const comparing = hv.cmp.length === 2 && versions[hv.cmp[0]] && versions[hv.cmp[1]];
    const parts = comparing ? compareView(card, versions) : versionView(card, versions);
    editorRoot.replaceChildren(el("div", { class: "hv" + (comparing ? " comparing" : "") }, ...parts));
    if (!comparing && !versions[hv.ver]) applyLang(editorRoot);
  }

  function render() {
    if (!open()) {
      generation++;
      return;
    }
    renderHistList();
    renderHistEditor();
  }

  // The editor's "📜 Voir l'historique (n)" follows the selected card's count.
  function renderHist({ card }) {
    if (open() || card !== ws.beats[ws.sel]) return;
    const count = editorRoot.querySelector("#e_hcount");
    if (count) count.textContent = String(histOf(card).length);
  }

  on(EV.PROJECT_LOADED, render);
  on(EV.CARDS_CHANGED, render);
  on(EV.VERSIONS_CHANGED, renderHist);
  onLangApplied(render);

  // Entries are delegated from the list, which the card view shares.
  listRoot.addEventListener("click", (e) => {
    if (!open() || !(e.target instanceof Element)) return;
    const node = e.target.closest(".hl-entry");
    if (e.target.closest(".hl-close")) commands.closeHistory();
    else if (node && e.target.closest(".hl-tick")) commands.toggleCompare(Number(node.dataset.k));
    else if (node) commands.showVersion(Number(node.dataset.k));
  });

  // Escape leaves the history, as it closes the dialogs that only show
  // things; a dialog open above it takes the key first.
  document.addEventListener("keydown", (e) => {
    if (e.key !== "Escape" || !open() || dialogOpen() || e.defaultPrevented) return;
    e.preventDefault();
    commands.closeHistory();
  });

  return { render, renderHistList, renderHistEditor };
}
