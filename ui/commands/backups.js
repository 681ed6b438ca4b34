// What the author does with the automatic snapshots: bring a project or one
// cartouche back as a new project, export a project as .json, read what
// the host has to tell. A restore never writes over the current work: it
// takes a snapshot of it first, then adds a project.
import * as kv from "../platform/kv.js";
import { ws } from "../model/state.js";
import { backupStamp, freeName, readSnapshotProject, refreshSnapshots, snapshotNotices } from "../model/backups.js";
import { newProjectFile, slug } from "../model/records.js";
import { notesKeyFor } from "../model/notes.js";
import { PREFIX } from "../platform/keys.js";
import { idxSave } from "../model/storage.js";
import { makeCurrent, projectArrived } from "../model/workspace.js";
import { flash } from "../toolkit/flash.js";
import { alertT } from "../toolkit/dialogs.js";
import { tr } from "../toolkit/i18n.js";
import { errorText } from "../toolkit/error-texts.js";
import { dl, projectFileText } from "./exchange.js";
import { snapshotBefore } from "./snapshot-before.js";

export { refreshSnapshots };

// The texts the host keeps for the author (a damaged snapshot set aside, a
// disk running short), each given once.
export const backupNotices = snapshotNotices;

// At start-up, once the host has read its snapshots folder.
export async function tellBackupNotices() {
  await refreshSnapshots();
  for (const notice of await snapshotNotices()) alertT(errorText(notice));
  // What the start-up snapshot itself met (no room for it, a damaged copy).
  for (const notice of await snapshotNotices(true)) alertT(errorText(notice));
}

async function readOrTell(id, file) {
  const read = await readSnapshotProject(id, file);
  if (read.ok) return read.project;
  alertT("⚠ Restauration impossible : " + errorText(read.error));
  // The host sets aside a snapshot that fails its check: the list shows it so.
  await refreshSnapshots();
  return null;
}

// Adds the project and makes it current; resolves once it is on disk.
// `log`: the writing targets and days it had, when it comes back whole.
async function addProject(title, type, cards, notes, log = {}) {
  await snapshotBefore("avant-restauration");
  const name = freeName(title, ws.PROJ_LIST);
  const file = newProjectFile(name);
  // Whatever an earlier project of that file left in the store has arrived
  // before it is replaced.
  await projectArrived(file);
  const notesKey = notesKeyFor(file);
  if (notes !== null) kv.setItem(notesKey, notes);
  else if (kv.getItem(notesKey) !== null) kv.removeItem(notesKey);
  for (const [prefix, value] of [[PREFIX.goals, log.goals], [PREFIX.days, log.days], [PREFIX.today, null]]) {
    if (typeof value === "string") kv.setItem(prefix + file, value);
    else if (kv.getItem(prefix + file) !== null) kv.removeItem(prefix + file);
  }
  ws.PROJ_LIST.push({ name, file, type });
  idxSave();
  makeCurrent(file, cards);
  return kv.flush();
}

// The name under which a snapshot's project comes back, in the interface's language.
const restoredName = (name, at) => name + " " + tr(backupStamp(at));

// Brings a snapshot's project back, notes and versions included, as a new
// project. Resolves true once it is current.
export async function restoreProject(id, file) {
  const project = await readOrTell(id, file);
  if (!project) return false;
  // Told once on disk; a refused write is told by the store's own alert.
  if (await addProject(restoredName(project.name, project.at), project.type, project.cards, project.notes, project))
    flash("projet restauré ✓");
  return true;
}

// Brings back the cartouche at `index` of a snapshot's project, with its
// versions, as a new project of its own.
export async function restoreCard(id, file, index) {
  const project = await readOrTell(id, file);
  if (!project) return false;
  const card = project.cards[index];
  if (!card) {
    alertT("⚠ Restauration impossible : cette cartouche n'est pas dans la sauvegarde");
    return false;
  }
  const title = project.name + " — " + (String(card.t).trim() || tr("sans titre"));
  if (await addProject(restoredName(title, project.at), project.type, [card], null)) flash("cartouche restaurée ✓");
  return true;
}

// The cartouches of a snapshot's project, for the author to choose one.
export async function snapshotCards(id, file) {
  const project = await readOrTell(id, file);
  return project ? project.cards : null;
}

// Saves a snapshot's project as the project export does, under its own name.
export async function exportSnapshotProject(id, file) {
  const project = await readOrTell(id, file);
  if (!project) return null;
  let saved;
  try {
    saved = await dl(projectFileText(project.name, project.type, project.cards), slug(project.name) + ".json");
  } catch (e) {
    saved = { ok: false, error: { code: "bridgeFailed", detail: String(e?.message || e) } };
  }
  if (saved.ok) flash("⬇ " + saved.name);
  else alertT("⚠ Export impossible : " + errorText(saved.error));
  return saved;
}
