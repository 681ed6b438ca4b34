// What the author does with a cartouche's versions: open and close its
// history, show or tick a version, restore or delete the one shown.
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "../model/state.js";
import { chronos, delVer, histSnap, hv, restoreVer } from "../model/versions.js";
import { ensureVersions, versionsHere } from "../model/card-store.js";
import { flash } from "../toolkit/flash.js";
import { confirmT } from "../toolkit/dialogs.js";
import { snapshotBefore } from "./snapshot-before.js";

const changed = () => emit(EV.CARDS_CHANGED);

// Opens the history of the cartouche at `i`, selecting it without the
// snapshot a click takes of the card left, and recording it (unforced).
export async function openHistory(i) {
  const card = ws.beats[i];
  if (!card) return;
  // Its versions come from the disk first: the history shows them all.
  if (!versionsHere([card])) await ensureVersions([card]);
  i = ws.beats.indexOf(card);
  if (i < 0) return;
  ws.sel = i;
  histSnap(false, card);
  ws.histCard = card;
  hv.cmp = [];
  hv.ver = Math.max(chronos(card).length - 1, 0);
  changed();
}

// The cartouche stays selected and its form comes back.
export function closeHistory() {
  ws.histCard = null;
  hv.cmp = [];
  changed();
}

const exists = (k) => ws.histCard !== null && Boolean(chronos(ws.histCard)[k]);

export function showVersion(k) {
  if (!exists(k)) return;
  hv.ver = k;
  changed();
}

// At most two ticked: a third drops the first one ticked.
export function toggleCompare(k) {
  const at = hv.cmp.indexOf(k);
  if (at >= 0) hv.cmp.splice(at, 1);
  else if (!exists(k)) return;
  else {
    hv.cmp.push(k);
    if (hv.cmp.length > 2) hv.cmp.shift();
  }
  changed();
}

export function leaveCompare() {
  if (ws.histCard === null) return;
  hv.cmp = [];
  changed();
}

// The version shown, with its number, if the open history has one.
function shown() {
  const card = ws.histCard;
  const list = chronos(card);
  const k = hv.ver;
  return card && list[k] ? { card, version: list[k], number: k + 1 } : null;
}

// Asked again after an answer: the history may have moved on meanwhile.
const stillShown = (was) => {
  const now = shown();
  return Boolean(now && was && now.card === was.card && now.version.entry === was.version.entry);
};

export async function restoreVersion() {
  const was = shown();
  if (!was) return;
  const question = "Restaurer la version V" + was.number + " ? (le texte courant est d'abord enregistré dans l'historique)";
  if (!(await confirmT(question))) return;
  await snapshotBefore("restauration-version");
  if (!stillShown(was)) return;
  const { card, version } = was;
  ws.histCard = null;
  ws.sel = ws.beats.indexOf(card);
  const saved = restoreVer(card, version.full);
  closeHistory();
  await saved;
  // After the saves' own messages, which it replaces.
  flash("version restaurée");
}

export async function deleteVersion() {
  const was = shown();
  if (!was) return;
  if (!(await confirmT("Supprimer la version V" + was.number + " ?"))) return;
  if (!stillShown(was)) return;
  const saved = delVer(was.card, was.version.entry);
  hv.cmp = [];
  const last = chronos(was.card).length - 1;
  if (hv.ver > last) hv.ver = Math.max(last, 0);
  changed();
  return saved;
}
