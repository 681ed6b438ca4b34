// Versions of a cartouche: each keeps up to 25 earlier states of its text,
// newest first, recorded when the author leaves it or opens its history, or
// by hand; and the history view's state: which cartouche is open, which
// version is shown and which are ticked for comparison.
import { emit, on } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { parseFragment } from "../platform/markup.js";
import { ws } from "./state.js";
import { save } from "./storage.js";
import { WS, toText, trimWS } from "./measures.js";
import { ensureVersions, storedVersionCount, versionsHere } from "./card-store.js";

export const MAX_VERSIONS = 25;

// The open history: `ws.histCard` names its cartouche; `ver` is the
// chronological index shown, `cmp` the indices ticked, in ticking order.
export const hv = { ver: 0, cmp: [] };

const notice = (message) => emit(EV.NOTICE, { message });

// A cartouche's versions as stored, whatever a project file put there.
export const histOf = (card) => (card && Array.isArray(card.hist) ? card.hist : []);

// How many versions a cartouche has, without reading them.
export const versionCount = (card) => storedVersionCount(card) ?? histOf(card).length;

const textOf = (entry) => {
  const full = entry && typeof entry === "object" ? entry.full : undefined;
  return typeof full === "string" ? full : typeof full === "number" ? String(full) : "";
};

// The versions oldest first (V1 first), each as { entry, ts, full }.
export function chronos(card) {
  return histOf(card)
    .map((entry) => ({ entry, ts: entry && typeof entry === "object" ? entry.ts : undefined, full: textOf(entry) }))
    .reverse();
}

// Puts a version in front and keeps the 25 newest.
export function addVersion(card, full, ts = Date.now()) {
  if (!Array.isArray(card.hist)) card.hist = [];
  card.hist.unshift({ ts, full });
  if (card.hist.length > MAX_VERSIONS) card.hist.length = MAX_VERSIONS;
}

// Records a version of `card` (the selected one unless named). Unforced, an
// empty text or one equal to the newest version adds nothing and says
// nothing. Resolves true once a new version is stored.
export async function histSnap(forced, card = ws.beats[ws.sel]) {
  if (!card || !ws.beats.includes(card)) return false;
  const full = typeof card.full === "string" ? card.full : card.full == null ? "" : String(card.full);
  if (!forced && !full) return false;
  // The versions are read before one is added to them.
  if (!versionsHere([card]) && (!(await ensureVersions([card])) || !ws.beats.includes(card))) {
    if (forced) notice("⚠ versions illisibles pour l'instant : réessaie dans un instant");
    return false;
  }
  const newest = histOf(card)[0];
  if (newest && newest.full === full) {
    if (forced) notice("déjà la version courante");
    return false;
  }
  addVersion(card, full);
  emit(EV.VERSIONS_CHANGED, { card });
  return save(card).then((ok) => {
    // Told after the save's own "enregistré ✓", which would replace it.
    if (ok && forced) notice("version enregistrée ✓");
    return ok;
  });
}

// The text a restore puts back. The current text is recorded first (forced).
export function restoreVer(card, full) {
  const recorded = histSnap(true, card);
  card.full = full;
  return Promise.all([recorded, save()]).then(([, ok]) => ok);
}

// Removes one version entry (found by identity: the list may have changed).
export async function delVer(card, entry) {
  if (!versionsHere([card]) && !(await ensureVersions([card]))) return false;
  const at = histOf(card).indexOf(entry);
  if (at < 0) return false;
  card.hist.splice(at, 1);
  emit(EV.VERSIONS_CHANGED, { card });
  return save();
}

const DAYS = ["dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"];
const MONTHS = [
  ...["janvier", "février", "mars", "avril", "mai", "juin"],
  ...["juillet", "août", "septembre", "octobre", "novembre", "décembre"],
];
const two = (v) => String(v).padStart(2, "0");

// The date of a version, in French and local time whatever the interface
// language: lundi 3 mars 2025 – 14:05.
export function histFmt(ts) {
  const date = new Date(typeof ts === "number" || typeof ts === "string" ? Number(ts) : NaN);
  if (Number.isNaN(date.getTime())) return "date inconnue";
  const day = `${DAYS[date.getDay()]} ${date.getDate()} ${MONTHS[date.getMonth()]} ${date.getFullYear()}`;
  return `${day} – ${two(date.getHours())}:${two(date.getMinutes())}`;
}

// The plain text two versions are compared on.
export const txtOf = (full) => toText(full).replace(/\r/g, "");

const TAG = /<[^>]+>/g;
const WS_RUN = new RegExp(`[${WS}]+`);
const WS_RUNS = new RegExp(`[${WS}]+`, "g");

// Words of a version as its list entry counts them: tags deleted, character
// references left as they are.
export function versionWords(full) {
  const text = trimWS(String(full ?? "").replace(TAG, ""));
  return text ? text.split(WS_RUN).length : 0;
}

const PREVIEW = 90;

// The opening of a version for its list entry: tags become spaces,
// references are decoded, white space runs become one space.
function flatten(raw) {
  let text = raw.replace(TAG, " ");
  if (text.includes("&")) text = parseFragment(text, "preview").textContent;
  // By characters, never inside a surrogate pair.
  return Array.from(trimWS(text.replace(WS_RUNS, " ")).slice(0, 2 * PREVIEW));
}

// The opening of a long text is read from its first few thousand characters
// when they give enough, a tag cut at their end left out.
const OPENING = 4096;
export function versionPreview(full) {
  const text = String(full ?? "");
  if (text.length > OPENING) {
    let head = text.slice(0, OPENING);
    const open = head.lastIndexOf("<");
    if (open > head.lastIndexOf(">")) head = head.slice(0, open);
    // A margin for a character reference or white space cut at the end.
    const chars = flatten(head);
    if (chars.length >= PREVIEW + 16) return chars.slice(0, PREVIEW).join("") + "…";
  }
  return flatten(text).slice(0, PREVIEW).join("") + "…";
}

// Both, for a list entry. The list is drawn again at every click in it
// while its versions rarely change: each text's are kept, up to an amount.
const faces = new Map();
const FACE_CHARS = 16 << 20;
let faceChars = 0;
export function versionFace(full) {
  const text = String(full ?? "");
  let face = faces.get(text);
  if (face) return face;
  face = { words: versionWords(text), preview: versionPreview(text) };
  if (text.length < 256) return face;
  faces.set(text, face);
  faceChars += text.length;
  for (const old of faces.keys()) {
    if (faceChars <= FACE_CHARS) break;
    faces.delete(old);
    faceChars -= old.length;
  }
  return face;
}

// The history follows its cartouche, not a position. Whatever replaced or
// removed cards (a project load, an import, a deletion), a history whose
// cartouche is gone closes before any region draws.
function dropStaleHistory() {
  if (ws.histCard !== null && !ws.beats.includes(ws.histCard)) ws.histCard = null;
}
on(EV.PROJECT_LOADED, dropStaleHistory);
on(EV.CARDS_CHANGED, dropStaleHistory);
