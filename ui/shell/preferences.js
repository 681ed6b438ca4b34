// The preferences dialog, refilled from the store each time it opens.
import { buildPalettes } from "./palettes.js";
import { closeModal, openModal } from "./modal.js";

export function buildPrefs() {
  buildPalettes();
}

export function openPrefs() {
  buildPrefs();
  openModal("prefs");
}

export function closePrefs() {
  closeModal("prefs");
}
