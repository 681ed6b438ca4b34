// The help dialog; its guide is written into `helpBody` when it opens.
import { closeModal, openModal } from "./modal.js";

export function openHelp() {
  openModal("helpModal");
}

export function closeHelp() {
  closeModal("helpModal");
}
