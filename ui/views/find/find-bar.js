// Finding in the open cartouche: a small bar over its text (Ctrl+F, Ctrl+H
// with the replace row), every match painted as a highlight of the page
// (the text's markup is never changed), the current one apart.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { ws } from "../../model/state.js";
import { el } from "../../toolkit/dom.js";
import { applyLang, tr } from "../../toolkit/i18n.js";
import { fieldMatches } from "./area-matches.js";

const FIELDS = { e_t: "t", e_x: "x", e_full: "full" };
const REFRESH_MS = 120;

const toggle = (text, title) => {
  const b = el("button", { type: "button", class: "fb-opt", text, title });
  b.setAttribute("aria-pressed", "false");
  b.addEventListener("click", () => b.setAttribute("aria-pressed", String(b.getAttribute("aria-pressed") !== "true")));
  return b;
};
const pressed = (b) => b.getAttribute("aria-pressed") === "true";

// `root` is the editor column. `commands`: replaceOne(card, where, k, q,
// options, replacement), replaceAll(cards, q, options, replacement),
// undoReplace(), canUndo().
export function mountFindBar(root, commands) {
  const q = el("input", { type: "search", id: "fbQ", placeholder: "Chercher dans la cartouche", autocomplete: "off" });
  const count = el("span", { class: "fb-count", id: "fbCount" });
  const prev = el("button", { type: "button", id: "fbPrev", text: "↑", title: "Précédent (Maj+Entrée)" });
  const next = el("button", { type: "button", id: "fbNext", text: "↓", title: "Suivant (Entrée)" });
  const matchCase = toggle("Aa", "Respecter la casse");
  const wholeWord = toggle("« mot »", "Mots entiers");
  const accents = toggle("é = e", "Ignorer les accents");
  const regex = toggle(".*", "Expression régulière");
  const close = el("button", { type: "button", class: "fb-x", id: "fbClose", text: "×", title: "Fermer (Échap)" });
  const by = el("input", { type: "text", id: "fbR", placeholder: "Remplacer par", autocomplete: "off" });
  const keep = el("input", { type: "checkbox", id: "fbKeep" });
  const one = el("button", { type: "button", id: "fbOne", text: "Remplacer" });
  const allCard = el("button", { type: "button", id: "fbAllCard", text: "Tout dans la cartouche" });
  const allProject = el("button", { type: "button", id: "fbAllProject", text: "Tout le projet" });
  const undo = el("button", { type: "button", id: "fbUndo", text: "↶ Annuler le remplacement", hidden: true });
  const msg = el("div", { class: "fb-msg", id: "fbMsg", role: "status" });
  const replaceRow = el(
    "div",
    { class: "fb-row fb-replace" },
    by,
    el("label", { class: "fb-keep" }, keep, " ", el("span", { text: "garder la casse" })),
    one,
    allCard,
    allProject,
    undo,
  );
  const bar = el(
    "div",
    { class: "find-bar", id: "findBar", role: "search", hidden: true },
    el("div", { class: "fb-row" }, q, count, prev, next, matchCase, wholeWord, accents, regex, close),
    replaceRow,
    msg,
  );

  let target = "e_full"; // the field searched
  let back = null; // { node, range | selection }: where the focus goes back
  let found = { matches: [], ranges: null };
  let current = -1;
  let run = 0;
  let timer = null;

  const options = () => ({
    matchCase: pressed(matchCase),
    wholeWord: pressed(wholeWord),
    ignoreAccents: pressed(accents),
    regex: pressed(regex),
    keepCase: keep.checked,
  });
  const field = () => root.querySelector("#" + target);
  const card = () => ws.beats[ws.sel];
  const isOpen = () => !bar.hidden;

  function paint() {
    const hl = globalThis.CSS?.highlights;
    if (!hl) return;
    const ranges = isOpen() && found.ranges ? found.ranges : [];
    hl.set("find-all", new Highlight(...ranges));
    hl.set("find-current", new Highlight(...(ranges[current] ? [ranges[current]] : [])));
  }

  function say(text) {
    msg.textContent = text ? tr(text) : "";
  }

  function showCount() {
    const n = found.matches.length;
    count.textContent = q.value ? (n ? `${current + 1} / ${n}` : "0 / 0") : "";
  }

  function reveal(select) {
    const f = field();
    const m = found.matches[current];
    if (!f || !m) return;
    if (found.ranges) {
      const range = found.ranges[current];
      const box = range.startContainer.parentElement;
      box?.scrollIntoView({ block: "nearest" });
      const r = range.getBoundingClientRect();
      const area = f.getBoundingClientRect();
      if (r.top < area.top || r.bottom > area.bottom) f.scrollTop += r.top - area.top - area.height / 2;
      if (select) {
        f.focus({ preventScroll: true });
        const sel = getSelection();
        sel.removeAllRanges();
        sel.addRange(range.cloneRange());
      }
    } else if (select) {
      f.focus({ preventScroll: true });
      f.setSelectionRange(m[0], m[1]);
    }
  }

  // Searches the field again; `keepAt` keeps the current match near where it was.
  async function refresh(keepAt = current) {
    const mine = ++run;
    const f = field();
    if (!isOpen() || !f || !q.value) {
      found = { matches: [], ranges: null };
      current = -1;
      say("");
      showCount();
      paint();
      return;
    }
    const got = await fieldMatches(f, q.value, options());
    if (mine !== run) return;
    found = got;
    say(got.error || (got.stopped ? "recherche arrêtée : l'expression prend trop de temps" : found.matches.length ? "" : "aucun résultat"));
    current = found.matches.length ? Math.min(Math.max(keepAt, 0), found.matches.length - 1) : -1;
    showCount();
    paint();
  }

  const soon = () => {
    clearTimeout(timer);
    timer = setTimeout(() => refresh(), REFRESH_MS);
  };

  function step(d) {
    const n = found.matches.length;
    if (!n) return;
    current = (current + d + n) % n;
    showCount();
    paint();
    reveal(false);
  }

  // Ctrl+F (or Ctrl+H with the replace row) from a field of the editor.
  async function open(withReplace, from = document.activeElement) {
    if (!card() || ws.histCard !== null) return;
    const id = from?.closest?.("#e_t, #e_x, #e_full")?.id;
    if (id || !isOpen()) target = id || "e_full";
    if (from && root.contains(from) && !bar.contains(from)) {
      const sel = getSelection();
      back = { node: from, range: sel.rangeCount && from.contains(sel.anchorNode) ? sel.getRangeAt(0).cloneRange() : null };
      const picked = "value" in from && !from.isContentEditable ? from.value.slice(from.selectionStart, from.selectionEnd) : String(sel);
      if (picked && !picked.includes("\n")) q.value = picked;
    }
    bar.hidden = false;
    replaceRow.hidden = !withReplace;
    place();
    applyLang(bar);
    q.focus();
    q.select();
    await refresh(0);
  }

  function closeBar() {
    if (!isOpen()) return;
    bar.hidden = true;
    found = { matches: [], ranges: null };
    current = -1;
    paint();
    const b = back;
    back = null;
    const f = b?.node?.isConnected ? b.node : field();
    if (!f) return;
    f.focus({ preventScroll: true });
    if (b?.range && f.isConnected) {
      const sel = getSelection();
      sel.removeAllRanges();
      sel.addRange(b.range);
    }
  }

  // The bar stands over the text: put back after each rebuild of the column.
  function place() {
    const area = root.querySelector("#e_full");
    if (!isOpen()) return;
    if (!area || ws.histCard !== null) {
      bar.remove();
      return;
    }
    if (bar.nextElementSibling !== area) area.before(bar);
  }

  // Opens on a match the project's search found: `where` "t", "x" or
  // "full", its k-th match, selected and scrolled into view.
  async function showMatch(query, opts, where, k) {
    for (const [b, v] of [
      [matchCase, opts.matchCase],
      [wholeWord, opts.wholeWord],
      [accents, opts.ignoreAccents],
      [regex, opts.regex],
    ]) {
      b.setAttribute("aria-pressed", String(Boolean(v)));
    }
    q.value = query;
    target = Object.keys(FIELDS).find((id) => FIELDS[id] === where) || "e_full";
    back = null;
    bar.hidden = false;
    replaceRow.hidden = true;
    place();
    applyLang(bar);
    await refresh(k);
    reveal(true);
    back = { node: field(), range: null };
  }

  q.addEventListener("input", soon);
  for (const b of [matchCase, wholeWord, accents, regex]) b.addEventListener("click", () => refresh());
  prev.addEventListener("click", () => step(-1));
  next.addEventListener("click", () => step(1));
  close.addEventListener("click", closeBar);
  one.addEventListener("click", async () => {
    const c = card();
    const m = found.matches[current];
    if (!c || !m) return;
    const at = current;
    await commands.replaceOne(c, FIELDS[target], at, q.value, options(), by.value);
    await refresh(at);
  });
  allCard.addEventListener("click", () => card() && commands.replaceAll([card()], q.value, options(), by.value));
  allProject.addEventListener("click", () => commands.replaceAll(ws.beats, q.value, options(), by.value));
  undo.addEventListener("click", () => commands.undoReplace());
  on(EV.FIND_CHANGED, () => (undo.hidden = !commands.canUndo()));

  bar.addEventListener("keydown", (e) => {
    if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      closeBar();
    } else if (e.key === "Enter" && (e.target === q || e.target === by)) {
      e.preventDefault();
      if (e.target === by && !e.shiftKey) one.click();
      else step(e.shiftKey ? -1 : 1);
    }
  });
  // Ctrl+F and Ctrl+H wherever the editor is; F3 / Maj+F3 while the bar is open.
  document.addEventListener("keydown", (e) => {
    const mod = (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey;
    const key = e.key.toLowerCase();
    if (mod && (key === "f" || key === "h") && card() && (root.contains(document.activeElement) || document.activeElement === document.body)) {
      if (document.querySelector(".modal.show")) return;
      e.preventDefault();
      open(key === "h");
    } else if (e.key === "F3" && isOpen()) {
      e.preventDefault();
      step(e.shiftKey ? -1 : 1);
    }
  });
  // The text changes under the bar: searched again once the author pauses.
  root.addEventListener("input", (e) => {
    if (isOpen() && !bar.contains(e.target)) soon();
  });
  const again = () => {
    if (!isOpen()) return;
    if (!card() || ws.histCard !== null) {
      closeBar();
      return;
    }
    place();
    refresh();
  };
  new MutationObserver(again).observe(root, { childList: true });
  on(EV.PROJECT_LOADED, () => {
    undo.hidden = !commands.canUndo();
    back = null;
    closeBar();
  });

  return { open, close: closeBar, showMatch, isOpen };
}
