// What the author does to the project's notes: each change is stored at once.
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { NEW_NOTE_STATUS, NOTES, NOTE_FIELDS, notesSave } from "../model/notes.js";

const changed = () => emit(EV.NOTES_CHANGED);

export function noteAdd() {
  NOTES.unshift({ t: "", s: NEW_NOTE_STATUS, x: "" });
  notesSave();
  changed();
}

// Deleted at once, without a question: a note is light.
export function noteDel(i) {
  if (!Number.isInteger(i) || !NOTES[i]) return;
  NOTES.splice(i, 1);
  notesSave();
  changed();
}

// Typing in the title or the text does not rebuild the cards, so the caret
// stays where it is; a new status redraws them to recolour the card.
export function noteEdit(i, field, value) {
  if (!Number.isInteger(i) || !NOTES[i] || !NOTE_FIELDS.includes(field)) return;
  NOTES[i][field] = String(value ?? "");
  notesSave();
  if (field === "s") changed();
}
