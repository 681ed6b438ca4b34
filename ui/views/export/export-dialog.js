// The book export dialog: title, author, format and chapter split. It is
// hidden, never rebuilt, so the choices stay as the author left them.
import { CHAPTER_MODES, FORMATS, bookTitle, penName } from "../../model/book.js";
import { applyLang, tr } from "../../toolkit/i18n.js";
import { closeModal, openModal } from "../../toolkit/modal.js";

const BUTTON = { docx: "Générer le Word", odt: "Générer l'ODT" };

// `commands.exportBook(format, title, author, mode)` writes the book.
export function mountExport(root, commands) {
  const part = (id) => root.querySelector("#" + id);
  const checked = (group, allowed, fallback) => {
    const value = root.querySelector(`input[name="${group}"]:checked`)?.value;
    return allowed.includes(value) ? value : fallback;
  };

  function exFmtChange() {
    const format = checked("exFmt", FORMATS, "epub");
    part("exBtn").textContent = tr(BUTTON[format] || "Générer l'EPUB");
  }

  function openExport() {
    part("exTitle").value = bookTitle();
    const author = part("exAuthor");
    if (!author.value) author.value = penName();
    openModal(root.id);
    applyLang(root);
  }

  const closeExport = () => closeModal(root.id);

  function doExport() {
    const title = part("exTitle").value.trim() || bookTitle();
    const author = part("exAuthor").value.trim() || "Auteur";
    const mode = checked("exChap", CHAPTER_MODES, "card");
    const format = checked("exFmt", FORMATS, "epub");
    closeExport();
    return commands.exportBook(format, title, author, mode);
  }

  for (const radio of root.querySelectorAll('input[name="exFmt"]')) radio.addEventListener("change", exFmtChange);
  part("exBtn").addEventListener("click", () => doExport());

  return { openExport, closeExport, exFmtChange, doExport };
}
