// The project menu's commands: make, rename, delete and switch projects.
import * as kv from "../platform/kv.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "../model/state.js";
import { DEFAULT_NAME, PROJTYPES, newProjectFile, normCard, slug } from "../model/records.js";
import { idxSave } from "../model/storage.js";
import { removeProject } from "../model/card-store.js";
import { forgetLog } from "../model/writing-log.js";
import { KEY } from "../platform/keys.js";
import { currentEntry, loadProject, makeCurrent, projectArrived } from "../model/workspace.js";
import { flash } from "../toolkit/flash.js";
import { alertT, confirmT, uiPrompt } from "../toolkit/dialogs.js";
import { safetyExport } from "./exchange.js";
import { snapshotBefore } from "./snapshot-before.js";

const freshCards = () => [normCard({ t: "Nouvelle cartouche" })];

// Creates a project from the new-project dialog's answers; false when the
// title is missing (the dialog then stays open).
export function createProject(titleText, typeKey) {
  const title = String(titleText ?? "").trim();
  if (!title) {
    flash("titre requis");
    return false;
  }
  const type = Object.hasOwn(PROJTYPES, typeKey) ? typeKey : "libre";
  const file = newProjectFile(title);
  ws.PROJ_LIST.push({ name: title, file, type });
  idxSave();
  makeCurrent(file, freshCards());
  flash("projet créé");
  return true;
}

export async function renameProject() {
  const entry = currentEntry();
  if (!entry) return;
  const answer = await uiPrompt("Renommer le projet :", entry.name);
  const name = answer == null ? "" : String(answer).trim();
  if (!name || name === entry.name) return;
  // The file name stays: the stored cards and notes keep their keys.
  entry.name = name;
  idxSave();
  emit(EV.PROJECTS_CHANGED);
}

export async function deleteProject() {
  const file = ws.PROJ_FILE;
  if (!file) return;
  const name = currentEntry()?.name ?? "";
  const question = "Supprimer le projet « " + name + " » ?\n\n⚠ Irréversible : cartouches et historique perdus.";
  if (!(await confirmT(question))) return;
  if (await confirmT("Exporter le projet en .json avant de le supprimer ? (sauvegarde de sécurité)")) {
    if (!(await safetyExport())) return;
  }
  await snapshotBefore("suppression-projet");
  // The author may have switched project while the copies were being written.
  if (ws.PROJ_FILE !== file) return;
  removeProject(file);
  forgetLog(file);
  ws.PROJ_LIST = ws.PROJ_LIST.filter((e) => e.file !== file);
  if (ws.PROJ_LIST.length === 0) {
    const fresh = slug(DEFAULT_NAME) + ".js";
    ws.PROJ_LIST = [{ name: DEFAULT_NAME, file: fresh, type: "libre" }];
    idxSave();
    ws.CUR_TYPE = "libre";
    makeCurrent(fresh, freshCards());
  } else {
    idxSave();
    const next = ws.PROJ_LIST.some((e) => e.file === kv.getItem(KEY.current)) ? kv.getItem(KEY.current) : ws.PROJ_LIST[0].file;
    await openProject(next);
  }
  flash("projet supprimé");
}

let asked = null; // the project the author asked for last

// Opens a project once its cards have arrived from the disk; a project that
// cannot be read is not opened (it would show empty and be saved over).
async function openProject(file) {
  asked = file;
  const arrived = await projectArrived(file);
  if (asked !== file) return false;
  if (!arrived) {
    emit(EV.PROJECTS_CHANGED); // the selector shows the current project again
    alertT("⚠ Ce projet ne peut pas être lu pour l'instant. Réessaie dans un instant.");
    return false;
  }
  loadProject(file);
  return true;
}

export async function switchProject(file) {
  if (file === ws.PROJ_FILE) return;
  await openProject(file);
}
