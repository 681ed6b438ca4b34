// The current project's notes: a list kept beside the cartouches, stored
// whole under a key of its own per project and never written to books or
// project files. A note is known by its position in the list.
import * as kv from "../platform/kv.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "./state.js";
import { lsGet } from "./storage.js";
import { PREFIX } from "../platform/keys.js";

export const NOTES_PREFIX = PREFIX.notes;
export const NOTE_FIELDS = ["t", "s", "x"];
export const NEW_NOTE_STATUS = "[À DÉVELOPPER]";

// Newest first, unless the author deleted some. Changed in place, so that
// whoever imported it always sees the current list.
export const NOTES = [];

export const notesKeyFor = (file) => NOTES_PREFIX + (file || "default");

export function notesKey() {
  return notesKeyFor(ws.PROJ_FILE);
}

// A stored value that is not a list reads as no notes; entries that are not
// records cannot be shown as notes and are left out.
export function parseNotes(value) {
  if (!Array.isArray(value)) return [];
  return value.filter((n) => n !== null && typeof n === "object" && !Array.isArray(n));
}

export function notesLoad() {
  const list = parseNotes(lsGet(notesKey()));
  NOTES.splice(0, NOTES.length, ...list);
  emit(EV.NOTES_CHANGED);
}

export function notesSave() {
  return kv.setItem(notesKey(), JSON.stringify(NOTES));
}
