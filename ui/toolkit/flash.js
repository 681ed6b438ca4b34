// The status message beside the project controls; it clears 1.5 s after the last one.
import { tr } from "./i18n.js";

const FLASH_MS = 1500;
let timer = null;
let clearAt = 0;

function clear(indicator) {
  const left = clearAt - performance.now();
  // Flashed again meanwhile: the message stays until 1.5 s after that.
  if (left > 0) {
    timer = setTimeout(() => clear(indicator), left);
    return;
  }
  timer = null;
  indicator.textContent = "";
  indicator.title = "";
}

export function flash(message) {
  const indicator = document.getElementById("save");
  if (!indicator) return;
  const text = tr(message);
  // The same message again (a save at every keystroke) changes nothing on
  // screen: left as it is, the header is neither laid out nor repainted.
  if (indicator.textContent !== text) {
    indicator.textContent = text;
    // A message too long for its line is cut; the whole of it shows on hover.
    indicator.title = text;
  }
  clearAt = performance.now() + FLASH_MS;
  if (timer === null) timer = setTimeout(() => clear(indicator), FLASH_MS);
}
