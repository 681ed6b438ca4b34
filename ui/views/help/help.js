// The help dialog; its guide is written into `helpBody` when it opens.
import { closeModal, openModal } from "../../toolkit/modal.js";

export function mountHelp(root) {
  return {
    openHelp: () => openModal(root.id),
    closeHelp: () => closeModal(root.id),
  };
}
