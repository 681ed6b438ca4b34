// The records every part of the workshop shares: cartouches, project index
// entries, statuses, project types and the starter content.
import { ws } from "./state.js";
import { storedMarkup, versionsInMarkup } from "./text-form.js";

export const STATUTS = ["[ÉCRIT]", "[ESQUISSÉ]", "[À DÉVELOPPER]", "[À AJOUTER]"];

export const PROJTYPES = {
  livre: { nom: "Roman / Livre", g: "Chapitre" },
  poesie: { nom: "Recueil de poésie", g: "Section" },
  theatre: { nom: "Théâtre", g: "Acte" },
  scenario: { nom: "Scénario", g: "Séquence" },
  nouvelles: { nom: "Nouvelles", g: "Recueil" },
  essai: { nom: "Essai", g: "Partie" },
  libre: { nom: "Libre", g: "Section" },
};

export const DEFAULT_FILE = "nouveau-projet.js";
export const DEFAULT_NAME = "Nouveau projet";

const SEED = Object.freeze([
  Object.freeze({ id: "c_starter", p: "I", t: "Chapitre 1", r: "", s: "[À DÉVELOPPER]", x: "", full: "" }),
]);

// A fresh field-by-field copy: the starter content itself never changes.
export function seedCards() {
  return SEED.map((c) => ({ ...c }));
}

export function cardId() {
  if (globalThis.crypto?.randomUUID) return "c_" + crypto.randomUUID();
  return "c_" + Date.now().toString(36) + Math.random().toString(36).slice(2, 10).padEnd(8, "0");
}

// Any object (or nothing) into a cartouche record: known keys only, in
// order, empty values replaced by defaults, older key names accepted; a
// text stored plain (by an older version, another tool) comes back as markup.
export function normCard(o) {
  const src = o && typeof o === "object" ? o : {};
  const card = {
    id: src.id || cardId(),
    p: src.p || "I",
    t: src.t || src.title || "",
    r: src.r || "",
    s: src.s || "[À DÉVELOPPER]",
    x: src.x || "",
    full: storedMarkup(src.full || src.texte || ""),
    hist: Array.isArray(src.hist) ? versionsInMarkup(src.hist) : [],
  };
  return card;
}

export function slug(s) {
  const out = String(s ?? "")
    .normalize("NFKD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return out || "projet";
}

// slug + ".js", or slug + "-n.js" with the smallest free n from 2 on.
export function newProjectFile(title, list = ws.PROJ_LIST) {
  const base = slug(title);
  const used = new Set(list.map((e) => e.file));
  if (!used.has(base + ".js")) return base + ".js";
  let n = 2;
  while (used.has(`${base}-${n}.js`)) n++;
  return `${base}-${n}.js`;
}

// Own keys only: an imported type such as "constructor" is not a type.
export function groupLabel() {
  return (Object.hasOwn(PROJTYPES, ws.CUR_TYPE) ? PROJTYPES[ws.CUR_TYPE] : PROJTYPES.libre).g;
}

export function curProjType() {
  const entry = ws.PROJ_LIST.find((e) => e.file === ws.PROJ_FILE);
  return (entry && entry.type) || "libre";
}
