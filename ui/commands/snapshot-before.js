// The snapshot a command takes before it removes or replaces the author's
// work. It never stops the command: a snapshot that fails is told, once
// until one succeeds again, and the command goes ahead.
import * as kv from "../platform/kv.js";
import { takeSnapshot } from "../model/backups.js";
import { alertT } from "../toolkit/dialogs.js";
import { errorText } from "../toolkit/error-texts.js";
import { working } from "../toolkit/working.js";

let failing = false;

// Longer than any snapshot takes on a quiet disk (a 19 MB workspace takes
// a third of a second); past it the command stops waiting.
const PATIENCE_MS = 20000;
const TOO_LATE = { ok: false, error: { code: "snapshotTooLate", detail: String(PATIENCE_MS / 1000) } };

// `reason`: a short word saying which command asked ("suppression-projet"…).
// Resolves true once the snapshot holds everything written so far.
export async function snapshotBefore(reason) {
  const done = working("sauvegarde avant la commande…");
  let timer;
  let taken;
  try {
    // Every write made so far reaches the disk first (a refused one gets its
    // new try here), so the snapshot holds the work as the author sees it.
    taken = await Promise.race([
      kv.flush().then(() => takeSnapshot(reason)),
      new Promise((resolve) => (timer = setTimeout(() => resolve(TOO_LATE), PATIENCE_MS))),
    ]);
  } finally {
    clearTimeout(timer);
    done();
  }
  if (taken.ok) failing = false;
  else if (!failing) {
    failing = true;
    alertT("⚠ La sauvegarde automatique n'a pas pu être faite : " + errorText(taken.error) + ".\nLa commande continue sans elle.");
  }
  return taken.ok;
}
