// Storing the workspace: the reading helper, the writers, save() and the
// one-time migration of keys written by older versions.
import * as kv from "../platform/kv.js";
import { flash } from "../shell/flash.js";
import { ws } from "./state.js";
import { DEFAULT_FILE, slug } from "./records.js";
import { refreshDirtyMark } from "./projects.js";
import { lastProjectEdit, projectJSON } from "./project-json.js";

export function lsGet(key) {
  const raw = kv.getItem(key);
  if (raw === null) return null;
  try {
    return JSON.parse(raw);
  } catch {
    return null;
  }
}

// Resolves true once the project is committed, false when it was not written.
export function projSave() {
  if (!ws.PROJ_FILE) return Promise.resolve(false);
  ws.projDirty = true;
  refreshDirtyMark();
  const json = projectJSON(ws.beats);
  return kv.setItem("qelm:ovr:" + ws.PROJ_FILE, json, lastProjectEdit());
}

export function idxSave() {
  ws.indexDirty = true;
  refreshDirtyMark();
  return kv.setItem("qelm:idx", JSON.stringify(ws.PROJ_LIST));
}

// "enregistré ✓" only once the write is on disk.
export function save() {
  if (!ws.PROJ_FILE) {
    flash("enregistré ✓");
    return Promise.resolve(false);
  }
  return projSave().then((ok) => {
    if (ok) flash("enregistré ✓");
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
