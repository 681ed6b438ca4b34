// Removing a cartouche for good, after two questions; there is no bin.
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "../model/state.js";
import { save } from "../model/storage.js";
import { flash } from "../toolkit/flash.js";
import { confirmT } from "../toolkit/dialogs.js";
import { safetyExport } from "./exchange.js";
import { snapshotBefore } from "./snapshot-before.js";

export async function deleteCard(i) {
  const card = ws.beats[i];
  if (!card) return;
  const question = "Supprimer définitivement « " + (card.t ?? "") + " » ?\n\n⚠ Aucun retour arrière possible.";
  if (!(await confirmT(question))) return;
  // The copy is made now, while the project still holds the cartouche.
  if (await confirmT("Exporter tout le projet en .json avant la suppression ? (sécurité recommandée)")) {
    if (!(await safetyExport())) return;
  }
  await snapshotBefore("suppression-carte");
  // Found again by identity: the list may have changed while the copies were written.
  const at = ws.beats.indexOf(card);
  if (at < 0) return;
  ws.beats.splice(at, 1);
  if (ws.sel === at) ws.sel = null;
  else if (ws.sel != null && ws.sel > at) ws.sel -= 1;
  if (ws.histCard === card) ws.histCard = null;
  emit(EV.CARDS_CHANGED);
  await save();
  flash("cartouche supprimée");
}
