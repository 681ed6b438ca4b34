// What the author does to the cartouches of the timeline: select, add, move,
// file into a section, edit. Each changes the model, announces it, then saves.
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "../model/state.js";
import { save } from "../model/storage.js";
import { cardId, groupLabel } from "../model/records.js";
import { histSnap } from "../model/versions.js";
import { logWriting } from "../model/writing-log.js";
import { placeBefore, placeInSection, sectionsOf } from "../model/order.js";
import { flash } from "../toolkit/flash.js";
import { uiPrompt } from "../toolkit/dialogs.js";

const changed = (detail = {}) => emit(EV.CARDS_CHANGED, detail);
// Each command tells the save which records it changed: on a project of
// thousands, the others are then not compared again. A move changes none.
const UNCHANGED = [];

export function selectCard(i) {
  if (ws.sel !== null && ws.sel !== i) histSnap(false);
  ws.sel = i;
  changed();
}

export function addCard() {
  const sel = ws.beats[ws.sel] ? ws.sel : null;
  const p = sel !== null ? ws.beats[sel].p : sectionsOf(ws.beats)[0];
  const card = { id: cardId(), p, t: "Nouvelle cartouche", r: "", s: "[À DÉVELOPPER]", x: "", full: "" };
  const at = sel !== null ? sel + 1 : ws.beats.length;
  ws.beats.splice(at, 0, card);
  ws.sel = at;
  changed({ reveal: at });
  return save([card]);
}

// Moves the card at `from` just before the card now at `target`.
export function dropCard(from, target) {
  if (target === from || !ws.beats[from] || !ws.beats[target]) return;
  ws.sel = placeBefore(ws.beats, from, target);
  changed();
  return save(UNCHANGED);
}

export function mv(i, d) {
  const j = i + d;
  if (!ws.beats[i] || j < 0 || j >= ws.beats.length) return;
  [ws.beats[i], ws.beats[j]] = [ws.beats[j], ws.beats[i]];
  ws.sel = j;
  changed();
  return save(UNCHANGED);
}

// Files the card into `name` and selects it there.
export function assignSection(i, name) {
  const card = ws.beats[i];
  if (!card) return;
  ws.sel = placeInSection(ws.beats, i, name);
  changed({ reveal: ws.sel });
  return save([card]);
}

// Files the card into `name`, keeping whatever card was selected.
export function moveToSection(i, name) {
  const card = ws.beats[i];
  if (!card) return;
  const selected = ws.beats[ws.sel];
  placeInSection(ws.beats, i, name);
  const at = selected === undefined ? -1 : ws.beats.indexOf(selected);
  ws.sel = at < 0 ? null : at;
  changed();
  return save([card]);
}

// The name for a new section, asked of the author; null when none is given.
async function askSectionName() {
  const answer = await uiPrompt(groupLabel() + " — titre :", "");
  const name = typeof answer === "string" ? answer.trim() : "";
  return name || null;
}

// A card's section droplist: a section, or "__new__" to name one. The card is
// found again by identity once the prompt is answered: the list may have moved.
export async function cardSetSection(card, value) {
  if (value !== "__new__") {
    moveToSection(ws.beats.indexOf(card), value);
    return;
  }
  const name = await askSectionName();
  const at = ws.beats.indexOf(card);
  if (!name || at < 0) changed();
  else moveToSection(at, name);
}

// The editor's section droplist, for the selected card.
export async function chooseSection(card, value) {
  let name = value;
  if (value === "__new__") {
    name = await askSectionName();
    if (!name || ws.beats[ws.sel] !== card) {
      changed();
      return;
    }
  }
  const at = ws.beats.indexOf(card);
  if (at >= 0) assignSection(at, name);
}

export function cardShiftSection(dir) {
  const card = ws.beats[ws.sel];
  if (!card) return;
  const sections = sectionsOf(ws.beats);
  const k = Math.max(sections.indexOf(card.p), 0) + dir;
  if (k < 0 || k >= sections.length) {
    flash("bord de sections");
    return;
  }
  assignSection(ws.sel, sections[k]);
}

// A content edit: the record is written at once, the cards refreshed lightly.
export function editCard(card, changes) {
  if (!ws.beats.includes(card)) return Promise.resolve(false);
  const before = card.full;
  Object.assign(card, changes);
  if ("full" in changes) logWriting(card, before);
  emit(EV.CARD_EDITED, { card });
  return save(card);
}
