// Storing the workspace: the reading helper, the writers, save() and the
// one-time migration of keys written by older versions.
import * as kv from "../platform/kv.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "./state.js";
import { DEFAULT_FILE, slug } from "./records.js";
import { projectValue } from "./project-json.js";
import { unreadVersions } from "./unread-versions.js";

// Told once per run of refusals, not at every keystroke of it.
kv.setRefusalHandler((reason) => emit(EV.SAVE_REFUSED, { reason }));

// A stored value parsed (by `parse`), or null when absent or not JSON.
export function lsGet(key, parse = JSON.parse) {
  const raw = kv.getItem(key);
  if (raw === null) return null;
  try {
    return parse(raw);
  } catch {
    return null;
  }
}

export const isDirty = () => ws.projDirty || ws.indexDirty;

function markDirty(flag) {
  const before = isDirty();
  ws[flag] = true;
  if (!before) emit(EV.DIRTY_CHANGED);
}

// Resolves true once the project is committed, false when it was not written.
// `edited`: the one cartouche changed since the last save, when the caller
// knows it (the others are then not compared again).
export function projSave(edited = null) {
  if (!ws.PROJ_FILE) return Promise.resolve(false);
  markDirty("projDirty");
  const value = projectValue(ws.beats, edited);
  return kv.setItem("qelm:ovr:" + ws.PROJ_FILE, value, value.edit);
}

// A project stored whole under `file` for the first time (a new, imported
// or restored one). Resolves as projSave; `written` is the text stored, or
// null when it went as a project value (cards with versions still unread:
// writing them as text would read them all).
export function storeNewProject(file, cards) {
  markDirty("projDirty");
  const key = "qelm:ovr:" + file;
  if (cards.some((card) => unreadVersions(card))) {
    const value = projectValue(cards);
    return { written: null, committed: kv.setItem(key, value, value.edit) };
  }
  const text = JSON.stringify(cards);
  return { written: text, committed: kv.setItem(key, text) };
}

export function idxSave() {
  markDirty("indexDirty");
  return kv.setItem("qelm:idx", JSON.stringify(ws.PROJ_LIST));
}

// Announced only once the write is on disk. `edited` as for projSave.
export function save(edited = null) {
  if (!ws.PROJ_FILE) {
    emit(EV.SAVED);
    return Promise.resolve(false);
  }
  return projSave(edited).then((ok) => {
    if (ok) emit(EV.SAVED);
    return ok;
  });
}

const nonEmptyList = (v) => Array.isArray(v) && v.length > 0;

export function migrate() {
  try {
    if (kv.getItem("qelm:migrated2") !== null) return;
    const single = lsGet("qelm");
    if (nonEmptyList(single) && kv.getItem("qelm:ovr:" + DEFAULT_FILE) === null) {
      kv.setItem("qelm:ovr:" + DEFAULT_FILE, JSON.stringify(single));
    }
    const meta = lsGet("qelm:meta");
    if (meta && typeof meta === "object" && Array.isArray(meta.list)) {
      for (const p of meta.list) {
        const cards = lsGet("qelm:p:" + p.id);
        const key = "qelm:ovr:" + slug(p.name) + ".js";
        if (nonEmptyList(cards) && kv.getItem(key) === null) kv.setItem(key, JSON.stringify(cards));
      }
    }
    kv.setItem("qelm:migrated2", "1");
  } catch {
    // Left without its marker: it runs again at the next start.
  }
}
