// The tools panel: its four tabs and whether it shows at all. The regions in
// its panes listen for the tab that opens.
import { emit } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";

export const TP_TABS = ["focus", "player", "sources", "notes", "find"];

// `root` is the panel; `opener` the header's "🧰 Outils" button; `pill` the focus pill.
export function mountToolsPanel(root, { opener, pill }) {
  function tpTab(key) {
    for (const tab of root.querySelectorAll(".tp-tab")) tab.classList.toggle("on", tab.dataset.tab === key);
    for (const name of TP_TABS) root.querySelector("#tp_" + name)?.classList.toggle("on", name === key);
    emit(EV.TOOLS_TAB, { key });
  }
  function waShow() {
    const hidden = document.body.classList.contains("noplayer");
    document.body.classList.remove("noplayer");
    opener?.classList.add("on");
    if (hidden) emit(EV.TOOLS_SHOWN);
  }
  function waHide() {
    document.body.classList.add("noplayer");
    opener?.classList.remove("on");
  }
  function waToggle() {
    if (document.body.classList.contains("noplayer")) waShow();
    else waHide();
  }

  for (const tab of root.querySelectorAll(".tp-tab")) tab.addEventListener("click", () => tpTab(tab.dataset.tab));
  root.querySelector("#tpClose")?.addEventListener("click", waHide);
  opener?.addEventListener("click", waToggle);
  pill?.addEventListener("click", () => {
    waShow();
    tpTab("focus");
  });
  return { tpTab, waShow, waHide, waToggle };
}
