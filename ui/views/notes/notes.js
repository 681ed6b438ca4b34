// The project's notes pane. Not built yet: loading shows nothing.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";

export function mountNotes() {
  function loadNotes() {}
  on(EV.PROJECT_LOADED, loadNotes);
  on(EV.TOOLS_TAB, ({ key }) => {
    if (key === "notes") loadNotes();
  });
  return { loadNotes };
}
