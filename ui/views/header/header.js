// The header: the project bar (selector, title, menu with its dirty mark),
// the book export, help, preferences and language controls. Each control
// calls the action it is given.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { ws } from "../../model/state.js";
import { isDirty } from "../../model/storage.js";
import { currentEntry } from "../../model/workspace.js";
import { toggleLang } from "../../toolkit/i18n.js";
import { toggleMenu } from "../../toolkit/menus.js";
import { keepHeaderHeight } from "./layout.js";

// The chosen file goes to its reader; the chooser is emptied so that the same
// file can be chosen again.
function onFileChosen(input, read) {
  input?.addEventListener("change", () => {
    const file = input.files?.[0];
    input.value = "";
    if (file) read(file);
  });
}

// `actions`: newProject, renameProject, importDoc, importJSON, exportJSON,
// deleteProject, switchProject, openExport, openHelp, openPrefs, openBackups,
// openStats.
export function mountHeader(root, actions) {
  const part = (id) => root.querySelector("#" + id);
  keepHeaderHeight(root);

  function refreshDirtyMark() {
    part("projMenuBtn")?.classList.toggle("dirty", isDirty());
  }

  function refreshProjects() {
    const selector = part("projSel");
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
    const current = currentEntry();
    if (current) {
      part("projTitle").textContent = current.name;
      document.title = current.name + " — Tessaryn";
    }
    refreshDirtyMark();
  }

  on(EV.PROJECTS_CHANGED, refreshProjects);
  on(EV.PROJECT_LOADED, refreshProjects);
  on(EV.DIRTY_CHANGED, refreshDirtyMark);

  part("projSel")?.addEventListener("change", (event) => actions.switchProject(event.target.value));
  const clicks = {
    projMenuBtn: () => toggleMenu(part("projMenuBtn")),
    pmNew: actions.newProject,
    pmRename: actions.renameProject,
    pmImpDoc: () => part("impDoc")?.click(),
    pmImpPlain: () => part("impPlain")?.click(),
    pmImpJson: () => part("imp")?.click(),
    pmExpJson: actions.exportJSON,
    pmDelete: actions.deleteProject,
    pmBackups: actions.openBackups,
    pmStats: actions.openStats,
    exportBtn: actions.openExport,
    helpBtn: actions.openHelp,
    prefsBtn: actions.openPrefs,
    langBtn: toggleLang,
  };
  for (const [id, action] of Object.entries(clicks)) part(id)?.addEventListener("click", () => action());
  onFileChosen(part("imp"), actions.importJSON);
  onFileChosen(part("impDoc"), actions.importDoc);
  if (actions.importPlain) onFileChosen(part("impPlain"), actions.importPlain);

  return { refreshProjects };
}
