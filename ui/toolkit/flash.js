// The status message beside the project controls; it clears 1.5 s after the last one.
import { tr } from "./i18n.js";

const FLASH_MS = 1500;
let timer = null;

export function flash(message) {
  const indicator = document.getElementById("save");
  if (!indicator) return;
  indicator.textContent = tr(message);
  // A message too long for its line is cut; the whole of it shows on hover.
  indicator.title = indicator.textContent;
  clearTimeout(timer);
  timer = setTimeout(() => {
    indicator.textContent = "";
    indicator.title = "";
  }, FLASH_MS);
}
