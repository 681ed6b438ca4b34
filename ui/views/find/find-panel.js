// Finding in the whole project: the search tab of the tools panel. Results
// follow the query as the author types, grouped by cartouche; a click opens
// the cartouche on its match.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { ws } from "../../model/state.js";
import { searchProject } from "../../model/find.js";
import { el } from "../../toolkit/dom.js";
import { applyLang, tr } from "../../toolkit/i18n.js";
import { findSummary, whereText } from "./find-words.js";

// Keys typed together are searched once; a search still running when the
// next key comes stops at its next slice.
const DEBOUNCE_MS = 0;

// `root` is the pane. `commands`: openMatch({ card | note, where, n, k },
// q, options), replaceAll(cards, q, options, replacement), undoReplace(),
// canUndo(), show(): opens the tab.
export function mountFindPanel(root, commands) {
  const part = (id) => root.querySelector("#" + id);
  const q = part("fdQ");
  const sum = part("fdSum");
  const list = part("fdList");
  const undo = part("fdUndo");
  const boxes = {
    matchCase: part("fdCase"),
    wholeWord: part("fdWord"),
    ignoreAccents: part("fdAccents"),
    regex: part("fdRegex"),
    notes: part("fdNotes"),
    versions: part("fdVersions"),
    keepCase: part("fdKeep"),
  };
  const options = () => Object.fromEntries(Object.entries(boxes).map(([k, b]) => [k, b.checked]));
  let run = 0;
  let timer = null;
  let visible = false;

  function say(text, bad = false) {
    sum.textContent = text;
    sum.classList.toggle("bad", bad);
  }

  function hitRow(group, hit) {
    const row = el(
      "button",
      { type: "button", class: "fd-hit" + (hit.where === "v" || group.note ? " ro" : "") },
      el("span", { class: "fd-where", text: whereText(hit.where, hit.n) }),
      el("span", { class: "fd-ctx" }, hit.before, el("mark", { text: hit.match }), hit.after),
    );
    row.addEventListener("click", () => commands.openMatch({ card: group.card, note: group.note, i: group.i, ...hit }, q.value, options()));
    return row;
  }

  function groupBox(group) {
    const title = group.card ? group.card.t || tr("(sans titre)") : tr("Note") + " · " + (group.note.t || tr("(sans titre)"));
    const pos = group.card ? ws.beats.indexOf(group.card) + 1 : null;
    return el(
      "div",
      { class: "fd-group" },
      el(
        "div",
        { class: "fd-head" },
        el("span", { class: "fd-title", text: (pos ? pos + ". " : "") + title }),
        el("span", { class: "fd-n", text: String(group.count) }),
      ),
      ...group.hits.map((hit) => hitRow(group, hit)),
    );
  }

  // Marks the query whose results show (for whoever waits on them).
  const done = (query) => {
    root.dataset.query = query;
    root.dataset.searched = String(run);
  };

  async function search() {
    const mine = ++run;
    const query = q.value;
    if (!query) {
      list.replaceChildren();
      say(tr("rien à chercher"));
      done(query);
      return;
    }
    const found = await searchProject(q.value, options(), ws.beats, () => mine === run);
    if (!found || mine !== run) return;
    if (found.error) {
      list.replaceChildren();
      say(tr(found.error), !found.empty);
      done(query);
      return;
    }
    list.replaceChildren(...found.groups.map(groupBox));
    let text = findSummary(found.total, found.cards);
    if (found.shown < found.total) text += " " + tr("(les premiers affichés)");
    if (found.stopped) text += " — " + tr("recherche arrêtée : l'expression prend trop de temps");
    say(text, Boolean(found.stopped));
    done(query);
  }

  const soon = () => {
    clearTimeout(timer);
    timer = setTimeout(search, DEBOUNCE_MS);
  };

  function refreshUndo() {
    undo.hidden = !commands.canUndo();
  }

  q.addEventListener("input", soon);
  q.addEventListener("keydown", (e) => {
    if (e.key === "Enter") {
      e.preventDefault();
      list.querySelector(".fd-hit")?.focus();
    }
  });
  for (const [k, b] of Object.entries(boxes)) if (k !== "keepCase") b.addEventListener("change", soon);
  part("fdAll").addEventListener("click", () => commands.replaceAll(ws.beats, q.value, options(), part("fdR").value));
  undo.addEventListener("click", () => commands.undoReplace());
  // Arrows move between results.
  list.addEventListener("keydown", (e) => {
    if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
    const hits = [...list.querySelectorAll(".fd-hit")];
    const at = hits.indexOf(document.activeElement);
    if (at < 0) return;
    e.preventDefault();
    hits[Math.min(Math.max(at + (e.key === "ArrowDown" ? 1 : -1), 0), hits.length - 1)]?.focus();
  });

  // What the results show changes with the texts: searched again when the tab shows.
  const stale = () => {
    if (visible && q.value) soon();
    refreshUndo();
  };
  on(EV.TOOLS_TAB, ({ key }) => {
    visible = key === "find";
    if (visible) stale();
  });
  // Not on a change of selection: opening a result must leave the list in place.
  on(EV.PROJECT_LOADED, stale);
  on(EV.FIND_CHANGED, stale);
  refreshUndo();

  // Ctrl+Maj+F: the search of the whole project.
  document.addEventListener("keydown", (e) => {
    if ((e.ctrlKey || e.metaKey) && e.shiftKey && !e.altKey && e.key.toLowerCase() === "f") {
      if (document.querySelector(".modal.show")) return;
      e.preventDefault();
      commands.show();
      q.focus();
      q.select();
    }
  });

  applyLang(root);
  return { search, focus: () => q.focus() };
}
