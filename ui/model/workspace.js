// Start-up of the workspace and the loading and switching of projects. The
// regions that show a project listen for what this announces.
import * as kv from "../platform/kv.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "./state.js";
import { DEFAULT_FILE, DEFAULT_NAME, curProjType, normCard, seedCards } from "./records.js";
import { KEY, notesKey } from "../platform/keys.js";
import { lsGet, storeNewProject } from "./storage.js";
import { projectHere, readProject, storeMissingCounts } from "./card-store.js";

const notice = (message) => emit(EV.NOTICE, { message });

export const currentEntry = () => ws.PROJ_LIST.find((e) => e.file === ws.PROJ_FILE);

export function afterLoad() {
  ws.sel = null;
  ws.histCard = null;
  ws.CUR_TYPE = curProjType();
  emit(EV.PROJECT_LOADED);
}

// Cards stored without their word count (a project an older version
// stored) are counted once it shows: main.js calls this after its frame.
export const storeCounts = () =>
  storeMissingCounts({ file: ws.PROJ_FILE, cards: ws.beats }, (file) => readProject(file, normCard) ?? []);

export function loadProject(file) {
  ws.PROJ_FILE = file;
  kv.setItem(KEY.current, file);
  emit(EV.PROJECTS_CHANGED);
  const stored = readProject(file, normCard);
  if (Array.isArray(stored) && stored.length > 0) {
    ws.beats = stored;
    ws.projDirty = true;
    notice("version locale (fichier absent de projets/)");
  } else if (file === DEFAULT_FILE) {
    ws.beats = seedCards();
    ws.projDirty = false;
    notice("⚠ projets/ introuvable — version embarquée");
  } else {
    ws.beats = [normCard({ t: "Nouvelle cartouche" })];
    ws.projDirty = true;
  }
  afterLoad();
}

// Makes `file` the current project with `cards`, and stores them. With `shown` (giving a promise that the page
// has shown it), a large project appears before it is written: the write is
// held meanwhile, so that closing the window waits for it. Resolves as projSave.
export function makeCurrent(file, cards, shown = null) {
  ws.PROJ_FILE = file;
  kv.setItem(KEY.current, file);
  ws.beats = cards;
  const store = () => storeNewProject(file, cards);
  const committed = shown ? null : store();
  afterLoad();
  return committed ?? kv.hold(shown().then(store));
}

// Resolves true once a project's cards and notes are in the page's copy of
// the store (other projects arrive from the disk after start-up).
export async function projectArrived(file) {
  return (await projectHere(file)) && (await kv.whenLoaded(notesKey(file)));
}

export function bootCurrent() {
  if (!ws.PROJ_LIST.length) return;
  const stored = kv.getItem(KEY.current);
  const known = ws.PROJ_LIST.some((e) => e.file === stored);
  loadProject(known ? stored : ws.PROJ_LIST[0].file);
}

export function bootProjects() {
  // Entries that are not records cannot name a project; they are left out.
  const index = (Array.isArray(lsGet(KEY.index)) ? lsGet(KEY.index) : []).filter(
    (e) => e && typeof e === "object" && !Array.isArray(e),
  );
  if (index.length > 0) {
    ws.PROJ_LIST = index;
    ws.indexDirty = true;
  } else {
    ws.PROJ_LIST = [{ name: DEFAULT_NAME, file: DEFAULT_FILE }];
    ws.indexDirty = false;
  }
  notice("⚠ projets/index.js introuvable");
  bootCurrent();
}
