// The project menu's commands that make, rename and delete projects, and the
// new-project dialog.
import * as kv from "../platform/kv.js";
import { flash } from "../shell/flash.js";
import { confirmT, uiPrompt } from "../shell/dialogs.js";
import { ws } from "./state.js";
import { DEFAULT_NAME, PROJTYPES, newProjectFile, normCard, slug } from "./records.js";
import { idxSave, projSave } from "./storage.js";
import { afterLoad, bootCurrent, refreshProjUI } from "./projects.js";
import { safetyExport } from "./exchange.js";

const el = (id) => document.getElementById(id);
const currentEntry = () => ws.PROJ_LIST.find((e) => e.file === ws.PROJ_FILE);
const freshCards = () => [normCard({ t: "Nouvelle cartouche" })];

function makeCurrent(file, cards) {
  ws.PROJ_FILE = file;
  kv.setItem("qelm:cur", file);
  ws.beats = cards;
  projSave();
  afterLoad();
}

function wireDialog(modal) {
  if (modal.dataset.wired) return;
  modal.dataset.wired = "1";
  el("npCreate")?.addEventListener("click", createProj);
  el("npName")?.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    createProj();
  });
}

export function newProject() {
  const modal = el("newProjModal");
  if (!modal) return;
  wireDialog(modal);
  const types = el("npType");
  types.replaceChildren(
    ...Object.entries(PROJTYPES).map(([key, type]) => {
      const option = document.createElement("option");
      option.value = key;
      option.textContent = `${type.nom} — « ${type.g} »`;
      return option;
    }),
  );
  el("npName").value = "";
  modal.classList.add("show");
  setTimeout(() => el("npName")?.focus(), 30);
}

export function closeNewProj() {
  el("newProjModal")?.classList.remove("show");
}

export function createProj() {
  const title = (el("npName")?.value || "").trim();
  if (!title) {
    flash("titre requis");
    return;
  }
  const type = el("npType")?.value || "libre";
  closeNewProj();
  const file = newProjectFile(title);
  ws.PROJ_LIST.push({ name: title, file, type });
  idxSave();
  makeCurrent(file, freshCards());
  flash("projet créé");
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
  refreshProjUI();
}

export async function delProject() {
  const file = ws.PROJ_FILE;
  if (!file) return;
  const name = currentEntry()?.name ?? "";
  const question = "Supprimer le projet « " + name + " » ?\n\n⚠ Irréversible : cartouches et historique perdus.";
  if (!(await confirmT(question))) return;
  if (await confirmT("Exporter le projet en .json avant de le supprimer ? (sauvegarde de sécurité)")) {
    if (!(await safetyExport())) return;
  }
  // The author may have switched project while the copy was being written.
  if (ws.PROJ_FILE !== file) return;
  kv.removeItem("qelm:ovr:" + file);
  ws.PROJ_LIST = ws.PROJ_LIST.filter((e) => e.file !== file);
  if (ws.PROJ_LIST.length === 0) {
    const fresh = slug(DEFAULT_NAME) + ".js";
    ws.PROJ_LIST = [{ name: DEFAULT_NAME, file: fresh, type: "libre" }];
    idxSave();
    ws.CUR_TYPE = "libre";
    makeCurrent(fresh, freshCards());
  } else {
    idxSave();
    bootCurrent();
  }
  flash("projet supprimé");
}

export { delProject as deleteProject };
