// The preferences dialog, refilled each time it opens.
import { emit } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { closeModal, openModal } from "../../toolkit/modal.js";

export function mountPreferences(root) {
  function buildPrefs() {
    emit(EV.PREFS_OPENING);
  }
  function openPrefs() {
    buildPrefs();
    openModal(root.id);
  }
  function closePrefs() {
    closeModal(root.id);
  }
  return { openPrefs, closePrefs, buildPrefs };
}
