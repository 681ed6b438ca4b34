// The header's project menu, book export, help, preferences and language
// controls, each handed to the module that carries out its action.
import { deleteProject, newProject, renameProject } from "../workspace/commands.js";
import { exportJSON, importJSON } from "../workspace/exchange.js";
import { importDoc } from "../publishing/import-doc.js";
import { openExport } from "../publishing/export-dialog.js";
import { toggleLang } from "./i18n.js";
import { openHelp } from "./help.js";
import { openPrefs } from "./preferences.js";
import { toggleMenu } from "./menus.js";

const el = (id) => document.getElementById(id);

// The chosen file goes to its reader; the chooser is emptied so that the same
// file can be chosen again.
function onFileChosen(input, read) {
  input?.addEventListener("change", () => {
    const file = input.files?.[0];
    input.value = "";
    if (file) read(file);
  });
}

export function initHeader() {
  const clicks = {
    projMenuBtn: () => toggleMenu(el("projMenuBtn")),
    pmNew: () => newProject(),
    pmRename: () => renameProject(),
    pmImpDoc: () => el("impDoc")?.click(),
    pmImpJson: () => el("imp")?.click(),
    pmExpJson: () => exportJSON(),
    pmDelete: () => deleteProject(),
    exportBtn: () => openExport(),
    helpBtn: () => openHelp(),
    prefsBtn: () => openPrefs(),
    langBtn: () => toggleLang(),
  };
  for (const [id, action] of Object.entries(clicks)) el(id)?.addEventListener("click", action);
  onFileChosen(el("imp"), importJSON);
  onFileChosen(el("impDoc"), importDoc);
}
