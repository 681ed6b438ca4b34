// Start-up of the workspace and the loading and switching of projects, with
// the header elements that show which project is current.
import * as kv from "../platform/kv.js";
import { flash } from "../shell/flash.js";
import { render } from "../desk/timeline.js";
import { editor } from "../desk/editor.js";
import { loadNotes } from "../desk/notes.js";
import { ws } from "./state.js";
import { DEFAULT_FILE, DEFAULT_NAME, curProjType, normCard, seedCards } from "./records.js";
import { lsGet } from "./storage.js";

const el = (id) => document.getElementById(id);

export function refreshDirtyMark() {
  el("projMenuBtn")?.classList.toggle("dirty", ws.projDirty || ws.indexDirty);
}

export function refreshProjUI() {
  const selector = el("projSel");
  if (selector) {
    selector.replaceChildren(
      ...ws.PROJ_LIST.map((entry) => {
        const option = document.createElement("option");
        option.value = entry.file;
        option.textContent = entry.name;
        option.selected = entry.file === ws.PROJ_FILE;
        return option;
      }),
    );
  }
  const current = ws.PROJ_LIST.find((e) => e.file === ws.PROJ_FILE);
  if (current) {
    el("projTitle").textContent = current.name;
    document.title = current.name + " — Tessaryn";
  }
  refreshDirtyMark();
}

export function afterLoad() {
  ws.sel = null;
  ws.CUR_TYPE = curProjType();
  render();
  editor();
  refreshProjUI();
  loadNotes();
}

export function loadProject(file) {
  ws.PROJ_FILE = file;
  kv.setItem("qelm:cur", file);
  refreshProjUI();
  const stored = lsGet("qelm:ovr:" + file);
  if (Array.isArray(stored) && stored.length > 0) {
    ws.beats = stored.map(normCard);
    ws.projDirty = true;
    flash("version locale (fichier absent de projets/)");
  } else if (file === DEFAULT_FILE) {
    ws.beats = seedCards();
    ws.projDirty = false;
    flash("⚠ projets/ introuvable — version embarquée");
  } else {
    ws.beats = [normCard({ t: "Nouvelle cartouche" })];
    ws.projDirty = true;
  }
  afterLoad();
}

export function switchProject(file) {
  if (file === ws.PROJ_FILE) return;
  loadProject(file);
}

export function initProjectSelector() {
  el("projSel")?.addEventListener("change", (event) => switchProject(event.target.value));
}

export function bootCurrent() {
  if (!ws.PROJ_LIST.length) return;
  const stored = kv.getItem("qelm:cur");
  const known = ws.PROJ_LIST.some((e) => e.file === stored);
  loadProject(known ? stored : ws.PROJ_LIST[0].file);
}

export function bootProjects() {
  // Entries that are not records cannot name a project; they are left out.
  const index = (Array.isArray(lsGet("qelm:idx")) ? lsGet("qelm:idx") : []).filter(
    (e) => e && typeof e === "object" && !Array.isArray(e),
  );
  if (index.length > 0) {
    ws.PROJ_LIST = index;
    ws.indexDirty = true;
  } else {
    ws.PROJ_LIST = [{ name: DEFAULT_NAME, file: DEFAULT_FILE }];
    ws.indexDirty = false;
  }
  flash("⚠ projets/index.js introuvable");
  bootCurrent();
}
