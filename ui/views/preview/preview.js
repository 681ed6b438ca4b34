// The formatted preview of the selected cartouche: its body as the book
// shows it, read-only.
import { ws } from "../../model/state.js";
import { fmtBody } from "../../model/formatting.js";
import { parseFragment } from "../../platform/markup.js";
import { flash } from "../../toolkit/flash.js";
import { tr } from "../../toolkit/i18n.js";
import { closeModal, openModal } from "../../toolkit/modal.js";

// `root` is the dialog, `previewModal`.
export function mountPreview(root) {
  const part = (id) => root.querySelector("#" + id);

  function openPreview() {
    const card = ws.beats[ws.sel];
    if (!card) {
      flash("sélectionne une cartouche");
      return;
    }
    part("previewTitle").textContent = tr("Aperçu — ") + (card.t ?? "");
    const body = part("previewBody");
    body.className = ws.CUR_TYPE === "scenario" ? "fmtbody is-sp" : "fmtbody";
    // The body's text is escaped by the engine; it is still parsed inert.
    body.replaceChildren(parseFragment(fmtBody(card.full), "preview"));
    openModal(root.id);
  }

  const closePreview = () => closeModal(root.id);
  part("previewX").addEventListener("click", closePreview);
  part("previewClose").addEventListener("click", closePreview);

  return { openPreview, closePreview };
}
