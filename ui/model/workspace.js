// Start-up of the workspace and the loading and switching of projects. The
// regions that show a project listen for what this announces.
import * as kv from "../platform/kv.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "./state.js";
import { DEFAULT_FILE, DEFAULT_NAME, curProjType, normCard, seedCards } from "./records.js";
import { lsGet, storeNewProject } from "./storage.js";
import { adoptStored } from "./project-json.js";
import { parseProject } from "./unread-versions.js";

const notice = (message) => emit(EV.NOTICE, { message });

export const currentEntry = () => ws.PROJ_LIST.find((e) => e.file === ws.PROJ_FILE);

export function afterLoad() {
  ws.sel = null;
  ws.histCard = null;
  ws.CUR_TYPE = curProjType();
  emit(EV.PROJECT_LOADED);
}

// Once the project shows, its cards are matched with the text they were
// read from, a card per task: the first keystroke then writes what it
// changed instead of comparing the whole project.
// Cards are matched for a few milliseconds per task: one per task took
// seconds to reach the end of a project of thousands.
const ADOPT_SLICE_MS = 8;
function adoptLater(key, cards, text) {
  const adoption = adoptStored(cards, text, (output) => kv.vouch(key, text, output));
  const next = () => {
    const until = performance.now() + ADOPT_SLICE_MS;
    while (ws.beats === cards && performance.now() < until) if (!adoption.step()) return;
    if (ws.beats === cards) setTimeout(next, 0);
  };
  setTimeout(next, 0);
}

export function loadProject(file) {
  ws.PROJ_FILE = file;
  kv.setItem("qelm:cur", file);
  emit(EV.PROJECTS_CHANGED);
  const key = "qelm:ovr:" + file;
  const stored = lsGet(key, parseProject);
  if (Array.isArray(stored) && stored.length > 0) {
    ws.beats = stored.map(normCard);
    adoptLater(key, ws.beats, kv.getItem(key));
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

// Makes `file` the current project with `cards`, and stores it whole; its
// cards are then matched with the text written in the background, as for a
// project read from the store. With `shown` (giving a promise that the page
// has shown it), a large project appears before it is written: the write is
// held meanwhile, so that closing the window waits for it. Resolves as projSave.
export function makeCurrent(file, cards, shown = null) {
  ws.PROJ_FILE = file;
  kv.setItem("qelm:cur", file);
  ws.beats = cards;
  const store = () => {
    const { written, committed } = storeNewProject(file, cards);
    if (written !== null) adoptLater("qelm:ovr:" + file, cards, written);
    return committed;
  };
  const committed = shown ? null : store();
  afterLoad();
  return committed ?? kv.hold(shown().then(store));
}

// Resolves true once a project's cards and notes are in the page's copy of
// the store (other projects arrive from the disk after start-up).
export async function projectArrived(file) {
  return (await kv.whenLoaded("qelm:ovr:" + file)) && (await kv.whenLoaded("qelm:notes2:" + file));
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
  notice("⚠ projets/index.js introuvable");
  bootCurrent();
}
