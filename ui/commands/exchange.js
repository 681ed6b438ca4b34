// A project leaves and enters the workspace as one JSON file: its title, its
// type and its whole card list, versions included.
import { call } from "../platform/bridge.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "../model/state.js";
import { PROJTYPES, cardId, curProjType, newProjectFile, normCard, slug } from "../model/records.js";
import { idxSave, save } from "../model/storage.js";
import { ensureVersions } from "../model/card-store.js";
import { importRefusal } from "../model/import-limit.js";
import { currentEntry, makeCurrent } from "../model/workspace.js";
import { afterPaint } from "../toolkit/dom.js";
import { flash } from "../toolkit/flash.js";
import { alertT, confirmT } from "../toolkit/dialogs.js";
import { errorText } from "../toolkit/error-texts.js";
import { working } from "../toolkit/working.js";
import { snapshotBefore } from "./snapshot-before.js";

// The project's own name, not the header's display of it: the header is
// swept by the translation, and a translated title would make the file
// belong to another project once imported back.
export function projName() {
  return String(currentEntry()?.name ?? "").trim() || "projet";
}

// Saves the text as a file in the author's downloads folder; resolves with
// the host's answer ({ok, name} or {ok: false, error}).
export async function dl(text, name, type = "application/json") {
  void type; // the host writes the bytes as given; the name's extension tells the type
  const done = working("enregistrement du fichier…");
  try {
    return await call("download.save", { name, text });
  } finally {
    done();
  }
}

// A project file's text: the format every .json export writes.
export function projectFileText(title, type, cards) {
  return JSON.stringify({ title, type, cards }, null, 2);
}

function projectText() {
  return projectFileText(projName(), curProjType(), ws.beats);
}

async function exportProject() {
  try {
    if (!(await ensureVersions(ws.beats))) return { ok: false, error: { code: "versionsUnreadable" } };
    return await dl(projectText(), slug(projName()) + ".json", "application/json");
  } catch (e) {
    return { ok: false, error: { code: "bridgeFailed", detail: String(e?.message || e) } };
  }
}

export async function exportJSON() {
  const saved = await exportProject();
  if (saved.ok) flash("⬇ " + saved.name);
  else alertT("⚠ Export impossible : " + errorText(saved.error));
  return saved;
}

// The copy offered before a deletion. Resolves true when the deletion may go
// on: the copy is saved, or it failed and the author still wants to delete.
export async function safetyExport() {
  const saved = await exportProject();
  if (saved.ok) {
    flash("⬇ " + saved.name);
    return true;
  }
  return Boolean(
    await confirmT("⚠ La copie .json n'a pas pu être enregistrée : " + errorText(saved.error) + "\n\nSupprimer quand même ?"),
  );
}

export function setProjectType(type) {
  if (typeof type !== "string" || !Object.hasOwn(PROJTYPES, type)) return;
  ws.CUR_TYPE = type;
  const entry = currentEntry();
  if (entry) {
    entry.type = type;
    idxSave();
  }
}

export function importAsNew(title, type, cards) {
  const kind = type || "libre";
  const file = newProjectFile(title);
  ws.PROJ_LIST.push({ name: title, file, type: kind });
  idxSave();
  ws.CUR_TYPE = kind;
  // The cards show before the project is written: a file of thousands of
  // cartouches takes a while to write.
  makeCurrent(file, cards, afterPaint);
  flash("nouveau projet importé ✓");
}

// One leading byte-order mark is dropped; the bytes are decoded as UTF-8.
async function readText(file) {
  const bytes = await file.arrayBuffer();
  return new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes).replace(/^\uFEFF/, "").trim();
}

function cardList(value) {
  if (Array.isArray(value)) return value;
  if (value && typeof value === "object") {
    if (Array.isArray(value.cards)) return value.cards;
    if (Array.isArray(value.beats)) return value.beats;
  }
  return null;
}

const isRecord = (v) => v !== null && typeof v === "object" && !Array.isArray(v);

function fileTitle(name) {
  const text = String(name ?? "");
  const dot = text.lastIndexOf(".");
  return (dot >= 0 ? text.slice(0, dot) : text).trim();
}

// Two cartouches of one project never share an id: a copied card keeps its
// record but gets an id of its own, so every command finds exactly one card.
function distinctIds(cards) {
  const seen = new Set();
  for (const card of cards) {
    if (seen.has(card.id)) card.id = cardId();
    seen.add(card.id);
  }
  return cards;
}

// The cards, title and type a project file's text holds, or { error }.
function projectOf(text, name) {
  let value;
  try {
    value = JSON.parse(text);
  } catch (e) {
    return { error: "JSON illisible : " + (e?.message || e) };
  }
  const list = cardList(value);
  if (!list) return { error: "Ce fichier ne contient pas de liste de cartouches." };
  const cards = distinctIds(list.map(normCard));
  const named = isRecord(value) && value.title ? String(value.title).trim() : "";
  const title = named || fileTitle(name);
  const type = isRecord(value) && value.type ? value.type : null;
  return { cards, title, type };
}

// Reads a project file the author chose (a File or Blob with its name).
export async function importJSON(file) {
  if (!file) return;
  const refusal = importRefusal(file);
  if (refusal) {
    alertT(refusal);
    return;
  }

  let text;
  try {
    text = await readText(file);
  } catch {
    alertT("Lecture du fichier impossible.");
    return;
  }
  // The file's text and its parsed form go once the cards are made: an
  // import over the project waits for a snapshot meanwhile.
  const read = projectOf(text, file.name);
  text = null;
  if (read.error) {
    alertT(read.error);
    return;
  }
  const { cards, title, type } = read;

  if (title && title !== projName()) {
    importAsNew(title, type, cards);
    return;
  }
  await snapshotBefore("import");
  // Decided again: the author may have switched project meanwhile.
  if (title && title !== projName()) {
    importAsNew(title, type, cards);
    return;
  }
  ws.beats = cards;
  if (type) setProjectType(type);
  ws.sel = null;
  ws.histCard = null;
  emit(EV.CARDS_CHANGED);
  // After the save's own "enregistré ✓", which it would otherwise replace.
  await save();
  flash("projet importé ✓");
}
