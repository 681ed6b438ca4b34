// The preferences dialog, refilled from the store each time it opens. No
// account is ever signed in here: the account rows say so.
import { emit } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { idleDelay, newsSubscribed, penName, setIdleDelay, setPenName } from "../../model/prefs.js";
import { alertT } from "../../toolkit/dialogs.js";
import { flash } from "../../toolkit/flash.js";
import { closeModal, openModal } from "../../toolkit/modal.js";

export function mountPreferences(root) {
  const part = (id) => root.querySelector("#" + id);

  function buildPrefs() {
    emit(EV.PREFS_OPENING);
    part("pfPseudo").value = penName();
    part("pfNews").checked = newsSubscribed();
    const ms = idleDelay();
    for (const b of part("pfIdle").querySelectorAll("button")) b.classList.toggle("on", Number(b.dataset.ms) === ms);
  }

  part("pfPseudo").addEventListener("input", (e) => setPenName(e.target.value));
  part("pfPwBtn").addEventListener("click", () => alertT("Connexion cloud requise pour changer le mot de passe."));
  for (const id of ["pfExport", "pfDelete"]) part(id).addEventListener("click", () => alertT("Connexion requise."));
  for (const b of part("pfIdle").querySelectorAll("button")) {
    b.addEventListener("click", () => {
      const ms = Number(b.dataset.ms);
      setIdleDelay(ms);
      buildPrefs();
      flash(ms ? "déco auto : " + ms / 60000 + " min" : "déco auto désactivée");
    });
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
