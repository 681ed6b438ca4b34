// Plain-text exchange: a Fountain script or a Markdown text read from a
// file the author chose, its cartouches brought in as a new project or
// after the current one's; and the project written out as .fountain, .md
// or a .zip of one .md per cartouche, in the downloads folder.
import { call } from "../platform/bridge.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "../model/state.js";
import { normCard, slug } from "../model/records.js";
import { save } from "../model/storage.js";
import { NEW_NOTE_STATUS, NOTES, notesSave } from "../model/notes.js";
import { decodeText } from "../model/plain-decode.js";
import { writeFountain } from "../model/fountain-write.js";
import { markdownFiles, writeMarkdown } from "../model/markdown-write.js";
import { flash } from "../toolkit/flash.js";
import { alertT } from "../toolkit/dialogs.js";
import { errorText } from "../toolkit/error-texts.js";
import { working } from "../toolkit/working.js";
import { dl, importAsNew } from "./exchange.js";
import { snapshotBefore } from "./snapshot-before.js";

export const kindOfFile = (name) => (/\.(md|markdown|mdown|txt)$/i.test(String(name)) ? "markdown" : "fountain");

// → { kind, name, text, encoding }; throws with the reason.
export async function readPlainFile(file) {
  let bytes;
  try {
    bytes = await file.arrayBuffer();
  } catch {
    throw new Error("lecture du fichier impossible");
  }
  const { text, encoding } = decodeText(bytes);
  return { kind: kindOfFile(file.name), name: file.name, text, encoding };
}

function addNotes(notes) {
  if (!notes.length) return;
  NOTES.unshift(...notes.map((n) => ({ t: n.t, s: NEW_NOTE_STATUS, x: n.text })));
  notesSave();
  emit(EV.NOTES_CHANGED);
}

// `target` "new": a project of `type` named `title`; "add": after the
// current project's cards. Resolves true once done.
export async function bringPlainCards({ cards, notes = [], title, type, target }) {
  if (target === "new") {
    importAsNew(title, type, cards.map(normCard));
    addNotes(notes);
    return true;
  }
  const file = ws.PROJ_FILE;
  await snapshotBefore("import-texte");
  if (ws.PROJ_FILE !== file) return false;
  ws.beats = [...ws.beats, ...cards.map(normCard)];
  ws.sel = null;
  ws.histCard = null;
  emit(EV.CARDS_CHANGED);
  addNotes(notes);
  return save();
}

const DONE = {
  fountain: "Fountain exporté ✓ → dossier Téléchargements",
  md: "Markdown exporté ✓ → dossier Téléchargements",
  mdzip: "Markdown (.zip) exporté ✓ → dossier Téléchargements",
};

// Resolves with the host's answer, or null when there was nothing to write.
export async function exportPlain(format, title, author, sections) {
  const cards = ws.beats;
  if (!cards.length) {
    flash("rien à exporter");
    return null;
  }
  const done = working("export du texte…");
  let saved;
  try {
    if (format === "fountain") {
      saved = await dl(writeFountain(cards, { title, author, sections }), slug(title) + ".fountain", "text/plain");
    } else if (format === "mdzip") {
      saved = await call("download.zip", { name: slug(title) + ".zip", files: markdownFiles(cards) });
    } else {
      saved = await dl(writeMarkdown(cards, { title, sections }), slug(title) + ".md", "text/markdown");
    }
  } catch (e) {
    saved = { ok: false, error: { code: "bridgeFailed", detail: String(e?.message || e) } };
  } finally {
    done();
  }
  if (saved?.ok) flash(DONE[format] || DONE.md);
  else alertT("⚠ Export impossible : " + errorText(saved?.error));
  return saved;
}
