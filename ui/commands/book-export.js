// The book export: the page builds the book model, the host's writer makes
// the file and saves it in the downloads folder, never over another file.
// Success is told only once the file is there.
import { call } from "../platform/bridge.js";
import { bookModel, bookModelJSON } from "../model/book.js";
import { pdfBookModel } from "../model/book-pdf.js";
import { flash } from "../toolkit/flash.js";
import { alertT } from "../toolkit/dialogs.js";
import { errorText } from "../toolkit/error-texts.js";
import { working } from "../toolkit/working.js";

const FAILED_TEXT = "⚠ Export du livre impossible : ";
const DONE = {
  epub: "EPUB exporté ✓ → dossier Téléchargements",
  docx: "Word (.docx) exporté ✓ → dossier Téléchargements",
  odt: "ODT exporté ✓ → dossier Téléchargements",
  pdf: "PDF exporté ✓ → dossier Téléchargements",
};

// Resolves with the host's answer ({ ok, name, path } or { ok: false, error }),
// or null when there was nothing to export. `pdf` holds the PDF's choices
// ({ paper, titlePage }).
export async function exportBook(format, title, author, mode, formatBody, pdf) {
  const kind = Object.hasOwn(DONE, format) ? format : "epub";
  let model;
  try {
    model = kind === "pdf" ? pdfBookModel(title, author, mode, pdf) : bookModel(kind, title, author, mode, formatBody);
  } catch (e) {
    alertT(FAILED_TEXT + String(e?.message || e));
    return { ok: false, error: { code: "unknown", detail: String(e?.message || e) } };
  }
  if (!model) {
    flash("rien à exporter");
    return null;
  }
  const done = working("génération du livre…");
  let saved;
  try {
    saved = await call("book.write", { model: bookModelJSON(model) });
  } catch (e) {
    saved = { ok: false, error: { code: "bridgeFailed", detail: String(e?.message || e) } };
  } finally {
    done();
  }
  if (saved?.ok) flash(saved.notice ? DONE[kind] + " — " + errorText(saved.notice) : DONE[kind]);
  else alertT(FAILED_TEXT + errorText(saved?.error));
  return saved;
}
