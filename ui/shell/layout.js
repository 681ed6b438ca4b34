// The frame of the main screen: header height, menus, tools panel, header controls.
import { initHeader } from "./header.js";
import { initMenus, toggleMenu } from "./menus.js";
import { initModals } from "./modal.js";
import { initPrompt } from "./dialogs.js";
import { initToolsPanel, tpTab, waHide, waShow, waToggle } from "./tools-panel.js";

export { toggleMenu, tpTab, waHide, waShow, waToggle };

// The sticky columns sit just under the header, whose height changes when it wraps.
export function waMeasure() {
  const header = document.getElementById("top");
  if (!header) return;
  document.documentElement.style.setProperty("--htop", Math.round(header.getBoundingClientRect().height) + "px");
}

export function initLayout() {
  waMeasure();
  window.addEventListener("resize", waMeasure);
  window.addEventListener("load", waMeasure);
  // A longer project name or another language can wrap the header without any
  // resize of the window.
  const header = document.getElementById("top");
  if (header && "ResizeObserver" in window) new ResizeObserver(waMeasure).observe(header);
  initMenus();
  initModals();
  initPrompt();
  initToolsPanel();
  initHeader();
}
