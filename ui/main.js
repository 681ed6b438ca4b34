// The interface document's script: runs once, top to bottom.
import * as kv from "./platform/kv.js";
import "./platform/rescue.js";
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

const refusal = (reason) =>
  "⚠ Enregistrement impossible : " +
  reason +
  ".\nTes changements restent en mémoire et seront enregistrés de nouveau à la prochaine modification.";
// Refusals during start-up wait for the host's notices, which usually explain them.
let startupRefusal = null;
kv.setRefusalHandler((reason) => {
  startupRefusal = reason;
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
  document.documentElement.dataset.readyAt = String(performance.now());
  document.documentElement.dataset.ready = "1";
  // Told once the window is up and drawn, so the author sees the workshop behind the message.
  const NOTICE_DELAY_MS = 600;
  const tell = () => setTimeout(() => {
    const notices = globalThis.__tessarynNotices || [];
    for (const notice of notices) alertT(notice);
    if (!notices.length && startupRefusal) alertT(refusal(startupRefusal));
    kv.setRefusalHandler((reason) => alertT(refusal(reason)));
  }, NOTICE_DELAY_MS);
  if (document.readyState === "complete") tell();
  else addEventListener("load", tell, { once: true });
}

// For tests that drive the workspace itself rather than one region of the screen.
globalThis.tessaryn = Object.assign(globalThis.tessaryn || {}, { ws, save });

startUp();
