// The interface document's script: runs once, top to bottom.
import * as kv from "./platform/kv.js";
import { migrate } from "./workspace/storage.js";
import { bootProjects, initProjectSelector } from "./workspace/projects.js";
import { render } from "./desk/timeline.js";
import { editor } from "./desk/editor.js";
import { paintFocus } from "./desk/focus.js";
import { initLayout, tpTab } from "./shell/layout.js";
import { initSettings } from "./shell/palettes.js";
import { applyLang } from "./shell/i18n.js";
import { alertT } from "./shell/dialogs.js";

migrate();
initLayout();
initProjectSelector();

kv.setRefusalHandler((reason) => {
  alertT(
    "⚠ Enregistrement impossible : " +
      reason +
      ".\nTes changements restent en mémoire et seront enregistrés de nouveau à la prochaine modification.",
  );
});

function startUp() {
  render();
  editor();
  initSettings();
  paintFocus();
  tpTab("focus");
  bootProjects();
  applyLang(document.body);
  document.body.classList.add("localonly");
  for (const notice of globalThis.__tessarynNotices || []) alertT(notice);
  document.documentElement.dataset.ready = "1";
}

startUp();
