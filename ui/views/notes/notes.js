// The project's notes pane: the "＋ Note" button, the count and one card per
// note. It reads the notes again on every project load and whenever its tab
// opens, and rebuilds the cards when the list changes.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { NOTES, notesLoad } from "../../model/notes.js";
import { STATUTS } from "../../model/records.js";
import { statVar } from "../../model/order.js";
import { el } from "../../toolkit/dom.js";
import { applyLang } from "../../toolkit/i18n.js";

const text = (v) => (v === undefined || v === null ? "" : String(v));

// Each option's value is the French status, whatever language shows it.
function statusPicker(s) {
  const select = el("select", { class: "note-s" });
  for (const value of STATUTS) select.append(el("option", { value, text: value, selected: value === s }));
  // A status of no known kind shows as none rather than as the first one.
  if (!STATUTS.includes(s)) select.selectedIndex = -1;
  return select;
}

function noteCard(note, i) {
  const node = el("div", { class: "note" });
  node.dataset.i = String(i);
  node.style.borderLeftColor = `var(${statVar(note.s)})`;
  const title = el("input", { class: "note-t", type: "text", placeholder: "Titre", value: text(note.t) });
  const body = el("textarea", { class: "note-x", placeholder: "…", value: text(note.x) });
  node.append(el("button", { class: "note-del", type: "button", text: "×" }), title, statusPicker(note.s), body);
  return node;
}

// `root` is the notes pane; `commands`: noteAdd, noteDel, noteEdit.
export function mountNotes(root, commands) {
  const list = root.querySelector("#notesList");
  const count = root.querySelector("#notesCount b");

  function noteRender() {
    if (count) count.textContent = String(NOTES.length);
    list?.replaceChildren(...NOTES.map(noteCard));
    applyLang(root);
  }

  const loadNotes = () => notesLoad();
  on(EV.NOTES_CHANGED, noteRender);
  on(EV.PROJECT_LOADED, loadNotes);
  on(EV.TOOLS_TAB, ({ key }) => {
    if (key === "notes") loadNotes();
  });

  const posOf = (e) => {
    const node = e.target instanceof Element ? e.target.closest(".note") : null;
    return node ? Number(node.dataset.i) : null;
  };
  list?.addEventListener("input", (e) => {
    const i = posOf(e);
    if (i === null) return;
    if (e.target.matches(".note-t")) commands.noteEdit(i, "t", e.target.value);
    else if (e.target.matches(".note-x")) commands.noteEdit(i, "x", e.target.value);
  });
  list?.addEventListener("change", (e) => {
    const i = posOf(e);
    if (i !== null && e.target.matches(".note-s")) commands.noteEdit(i, "s", e.target.value);
  });
  list?.addEventListener("click", (e) => {
    const i = posOf(e);
    if (i !== null && e.target.closest(".note-del")) commands.noteDel(i);
  });
  root.querySelector("#noteAddBtn")?.addEventListener("click", () => commands.noteAdd());
  return { loadNotes, noteRender };
}
