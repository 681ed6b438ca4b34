// The tools panel: its four tabs and whether it shows at all.
import { paintFocus } from "../desk/focus.js";
import { loadNotes } from "../desk/notes.js";

export const TP_TABS = ["focus", "player", "sources", "notes"];

export function tpTab(key) {
  for (const tab of document.querySelectorAll(".tp-tab")) tab.classList.toggle("on", tab.dataset.tab === key);
  for (const name of TP_TABS) document.getElementById("tp_" + name)?.classList.toggle("on", name === key);
  if (key === "notes") loadNotes();
  if (key === "focus") paintFocus();
}

export function waShow() {
  document.body.classList.remove("noplayer");
  document.getElementById("outilsBtn")?.classList.add("on");
}

export function waHide() {
  document.body.classList.add("noplayer");
  document.getElementById("outilsBtn")?.classList.remove("on");
}

export function waToggle() {
  if (document.body.classList.contains("noplayer")) waShow();
  else waHide();
}

export function initToolsPanel() {
  for (const tab of document.querySelectorAll(".tp-tab")) tab.addEventListener("click", () => tpTab(tab.dataset.tab));
  document.getElementById("tpClose")?.addEventListener("click", waHide);
  document.getElementById("outilsBtn")?.addEventListener("click", waToggle);
  document.getElementById("pomoPill")?.addEventListener("click", () => {
    waShow();
    tpTab("focus");
  });
}
