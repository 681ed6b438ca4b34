// The interface document's script: runs once, top to bottom.
import * as kv from "./platform/kv.js";
import { migrate, save } from "./workspace/storage.js";
import { ws } from "./workspace/state.js";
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
  document.documentElement.dataset.ready = "1";
  // Told once the window is up, so the author sees the workshop behind the message.
  setTimeout(() => {
    for (const notice of globalThis.__tessarynNotices || []) alertT(notice);
  });
}

// For tests that drive the workspace itself rather than one region of the screen.
globalThis.tessaryn = Object.assign(globalThis.tessaryn || {}, { ws, save });

startUp();
