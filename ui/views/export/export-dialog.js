// The book export dialog: title, author, format and chapter split. It is
// hidden, never rebuilt, so the choices stay as the author left them.
import { CHAPTER_MODES, FORMATS, bookTitle, penName } from "../../model/book.js";
import { applyLang, tr } from "../../toolkit/i18n.js";
import { closeModal, openModal } from "../../toolkit/modal.js";
import { pdfLayout } from "../../model/book-pdf.js";

const BUTTON = { docx: "Générer le Word", odt: "Générer l'ODT", pdf: "Générer le PDF" };
const LAYOUT_NOTE = { manuscript: "(manuscrit)", screenplay: "(scénario)", play: "(théâtre)" };

// `commands.exportBook(format, title, author, mode, pdf)` writes the book;
// `commands.printBook(title, author, mode, pdf)` prints it.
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

  // The PDF's layout follows the project type; paper and title page are the author's.
  const pdfChoices = () => ({ paper: part("exPaper").value, titlePage: part("exTitlePage").checked });

  function openExport() {
    part("exPdfLayout").textContent = LAYOUT_NOTE[pdfLayout()];
    part("exTitle").value = bookTitle();
    const author = part("exAuthor");
    if (!author.value) author.value = penName();
    openModal(root.id);
    applyLang(root);
  }

  const closeExport = () => closeModal(root.id);

  const choices = () => ({
    title: part("exTitle").value.trim() || bookTitle(),
    author: part("exAuthor").value.trim() || "Auteur",
    mode: checked("exChap", CHAPTER_MODES, "card"),
  });

  function doExport() {
    const { title, author, mode } = choices();
    const format = checked("exFmt", FORMATS, "epub");
    closeExport();
    return commands.exportBook(format, title, author, mode, pdfChoices());
  }

  function doPrint() {
    const { title, author, mode } = choices();
    closeExport();
    return commands.printBook(title, author, mode, pdfChoices());
  }

  for (const radio of root.querySelectorAll('input[name="exFmt"]')) radio.addEventListener("change", exFmtChange);
  part("exBtn").addEventListener("click", () => doExport());
  part("exPrint").addEventListener("click", () => doPrint());

  return { openExport, closeExport, exFmtChange, doExport, doPrint };
}
