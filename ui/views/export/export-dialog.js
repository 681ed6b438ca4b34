// The book export dialog: title, author, format and chapter split. It is
// hidden, never rebuilt, so the choices stay as the author left them.
import { CHAPTER_MODES, FORMATS, bookTitle, penName } from "../../model/book.js";
import { applyLang, tr } from "../../toolkit/i18n.js";
import { closeModal, openModal } from "../../toolkit/modal.js";
import { pdfLayout } from "../../model/book-pdf.js";

const BUTTON = { docx: "Générer le Word", odt: "Générer l'ODT", pdf: "Générer le PDF" };
const LAYOUT_NOTE = { manuscript: "(manuscrit)", screenplay: "(scénario)", play: "(théâtre)" };
// Plain-text formats: Fountain for scripts, Markdown for prose.
const PLAIN = { fountain: "Générer le Fountain", md: "Générer le Markdown", mdzip: "Générer le Markdown" };
const ALL_FORMATS = [...FORMATS, ...Object.keys(PLAIN)];

// `commands.exportBook(format, title, author, mode, pdf)` writes the book;
// `commands.printBook(title, author, mode, pdf)` prints it.
export function mountExport(root, commands) {
  const part = (id) => root.querySelector("#" + id);
  const checked = (group, allowed, fallback) => {
    const value = root.querySelector(`input[name="${group}"]:checked`)?.value;
    return allowed.includes(value) ? value : fallback;
  };

  function exFmtChange() {
    const format = checked("exFmt", ALL_FORMATS, "epub");
    part("exBtn").textContent = tr(BUTTON[format] || PLAIN[format] || "Générer l'EPUB");
    part("exSecRow").hidden = !Object.hasOwn(PLAIN, format);
  }

  // Only the plain format of the project's kind is offered.
  function offerPlain() {
    const kind = commands.isScript?.() ? "script" : "prose";
    for (const choice of root.querySelectorAll(".ex-choice[data-for]")) {
      choice.hidden = choice.dataset.for !== kind;
      const radio = choice.querySelector("input");
      if (choice.hidden && radio.checked) root.querySelector('input[name="exFmt"][value="epub"]').checked = true;
    }
    exFmtChange();
  }

  // The PDF's layout follows the project type; paper and title page are the author's.
  const pdfChoices = () => ({ paper: part("exPaper").value, titlePage: part("exTitlePage").checked });

  function openExport() {
    part("exPdfLayout").textContent = LAYOUT_NOTE[pdfLayout()];
    part("exTitle").value = bookTitle();
    const author = part("exAuthor");
    if (!author.value) author.value = penName();
    offerPlain();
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
    const format = checked("exFmt", ALL_FORMATS, "epub");
    closeExport();
    if (Object.hasOwn(PLAIN, format)) return commands.exportPlain(format, title, author, part("exSections").checked);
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
