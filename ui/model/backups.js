// The workspace's automatic snapshots as the page knows them: the list the
// host keeps, what each reason means to the author, and a snapshot's project
// turned back into cartouches. The host takes, keeps and reads them.
import { call } from "../platform/bridge.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { cardId, normCard } from "./records.js";

// Why a snapshot was taken, as the list tells it.
const REASONS = {
  ouverture: "à l'ouverture",
  ecriture: "après 30 minutes d'écriture",
  fermeture: "à la fermeture",
  demande: "à la demande",
  "suppression-projet": "avant la suppression d'un projet",
  "suppression-carte": "avant la suppression d'une cartouche",
  import: "avant un import .json",
  "import-document": "avant l'import d'un document",
  "restauration-version": "avant la restauration d'une version",
  "avant-restauration": "avant une restauration",
  conversion: "avant la conversion de l'atelier",
};

export const reasonText = (word) => (Object.hasOwn(REASONS, word) ? REASONS[word] : String(word ?? ""));

// `snapshots`: newest first, each { id, at, reason, damaged, projects: [{ file, name, type, cards, words }] };
// a damaged one was set aside by the host and is never offered for restore.
export const BACKUPS = { snapshots: [], error: "" };

const isRecord = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
const validSnapshot = (s) => isRecord(s) && typeof s.id === "string" && Number.isFinite(s.at);

function cleanSnapshot(s) {
  const projects = (Array.isArray(s.projects) ? s.projects : []).filter((p) => isRecord(p) && typeof p.file === "string");
  return {
    id: s.id,
    at: s.at,
    reason: String(s.reason ?? ""),
    damaged: s.damaged === true,
    projects: projects.map((p) => ({
      file: p.file,
      name: String(p.name || p.file),
      type: String(p.type ?? ""),
      cards: Number(p.cards) || 0,
      words: Number(p.words) || 0,
    })),
  };
}

// Reads the list again; resolves true when the host gave it.
export async function refreshSnapshots() {
  const reply = await call("backup.list");
  const list = reply.ok && Array.isArray(reply.snapshots) ? reply.snapshots.filter(validSnapshot) : [];
  BACKUPS.snapshots = list.map(cleanSnapshot).sort((a, b) => b.at - a.at);
  BACKUPS.error = reply.ok ? "" : reply.error || { code: "unknown" };
  emit(EV.BACKUPS_CHANGED);
  return Boolean(reply.ok);
}

// Resolves with { ok: true } once the snapshot holds every write sent
// before, or { ok: false, error }.
export async function takeSnapshot(reason) {
  const reply = await call("backup.take", { reason });
  return reply.ok ? { ok: true } : { ok: false, error: reply.error || { code: "unknown" } };
}

// What the host has to tell the author about its snapshots (codes), each once.
// `wait`: once the host's snapshot work asked for so far (the start-up
// snapshot) is done, so that what it found is told too.
export async function snapshotNotices(wait = false) {
  const reply = await call("backup.notices", wait ? { wait: true } : {});
  return reply.ok && Array.isArray(reply.notices) ? reply.notices.map(String) : [];
}

// Two cartouches of one project never share an id.
function distinctIds(cards) {
  const seen = new Set();
  for (const card of cards) {
    if (seen.has(card.id)) card.id = cardId();
    seen.add(card.id);
  }
  return cards;
}

// A stored card list (JSON text) as cartouches, versions included; null
// when the text is not a card list.
export function cardsOfStored(value) {
  let list;
  try {
    list = JSON.parse(value);
  } catch {
    return null;
  }
  return Array.isArray(list) ? distinctIds(list.map(normCard)) : null;
}

// One project of a snapshot: resolves with { ok: true, project } or { ok: false, error }.
// `project`: { at, name, type, cards, notes } (notes: the stored text, or null).
export async function readSnapshotProject(id, file) {
  const reply = await call("backup.project", { id, file });
  if (!reply.ok) return { ok: false, error: reply.error || { code: "unknown" } };
  const cards = cardsOfStored(reply.value);
  if (!cards) return { ok: false, error: { code: "projectCardsUnreadable" } };
  return {
    ok: true,
    project: {
      at: Number(reply.at),
      name: String(reply.name || file).trim() || file,
      // Kept as the index held it, as the project itself does.
      type: typeof reply.type === "string" && reply.type ? reply.type : "libre",
      cards,
      notes: typeof reply.notes === "string" ? reply.notes : null,
      // The writing targets and days it had: read again by the writing log, which checks them.
      goals: typeof reply.goals === "string" ? reply.goals : null,
      days: typeof reply.days === "string" ? reply.days : null,
    },
  };
}

const two = (n) => String(n).padStart(2, "0");

// "(sauvegarde du 14/12 11:30)": the snapshot's day and time, local.
export function backupStamp(at) {
  const d = new Date(at);
  return `(sauvegarde du ${two(d.getDate())}/${two(d.getMonth() + 1)} ${two(d.getHours())}:${two(d.getMinutes())})`;
}

// `name`, or "name 2", "name 3"… when a project of the list already bears it.
export function freeName(name, list) {
  const used = new Set(list.map((e) => e.name));
  if (!used.has(name)) return name;
  let n = 2;
  while (used.has(`${name} ${n}`)) n++;
  return `${name} ${n}`;
}
