// Storing the workspace: the reading helper, the writers, save() and the
// one-time migration of keys written by older versions.
import * as kv from "../platform/kv.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "./state.js";
import { KEY, PREFIX, oldProjectKey, orderKey } from "../platform/keys.js";
import { DEFAULT_FILE, slug } from "./records.js";
import { saveProject } from "./card-store.js";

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
  return saveProject(ws.PROJ_FILE, ws.beats, edited);
}

// A project stored under `file` for the first time (a new, imported or
// restored one). Resolves as projSave.
export function storeNewProject(file, cards) {
  markDirty("projDirty");
  return saveProject(file, cards);
}

export function idxSave() {
  markDirty("indexDirty");
  return kv.setItem(KEY.index, JSON.stringify(ws.PROJ_LIST));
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
const stored = (file) => kv.getItem(orderKey(file)) !== null || kv.getItem(oldProjectKey(file)) !== null;

export function migrate() {
  try {
    if (kv.getItem(KEY.oldMigrated) !== null) return;
    // Into the layout that followed (one value per project), which is read
    // as it is and written as its cards at the next save.
    const single = lsGet(KEY.oldSingle);
    if (nonEmptyList(single) && !stored(DEFAULT_FILE)) kv.setItem(oldProjectKey(DEFAULT_FILE), JSON.stringify(single));
    const meta = lsGet(KEY.oldMeta);
    if (meta && typeof meta === "object" && Array.isArray(meta.list)) {
      for (const p of meta.list) {
        const cards = lsGet(PREFIX.oldProject + p.id);
        const file = slug(p.name) + ".js";
        if (nonEmptyList(cards) && !stored(file)) kv.setItem(oldProjectKey(file), JSON.stringify(cards));
      }
    }
    kv.setItem(KEY.oldMigrated, "1");
  } catch {
    // Left without its marker: it runs again at the next start.
  }
}
