// The interface document's script: runs once, top to bottom.
import * as kv from "./platform/kv.js";
import { migrate } from "./workspace/storage.js";
import { bootProjects } from "./workspace/projects.js";
import { render } from "./desk/timeline.js";
import { editor } from "./desk/editor.js";

migrate();

kv.setRefusalHandler((reason) => {
  alert(
    "⚠ Enregistrement impossible : " +
      reason +
      ".\nTes changements restent en mémoire et seront enregistrés de nouveau à la prochaine modification.",
  );
});

function startUp() {
  render();
  editor();
  bootProjects();
  document.body.classList.add("localonly");
  for (const notice of globalThis.__tessarynNotices || []) alert(notice);
  document.documentElement.dataset.ready = "1";
}

startUp();
