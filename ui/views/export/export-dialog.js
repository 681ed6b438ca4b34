// The book export dialog: title, author, format and chapter split. It is
// hidden, never rebuilt, so the choices stay as the author left them.
import { CHAPTER_MODES, FORMATS, bookTitle, penName } from "../../model/book.js";
import { applyLang, tr } from "../../toolkit/i18n.js";
import { closeModal, openModal } from "../../toolkit/modal.js";

const BUTTON = { docx: "Générer le Word", odt: "Générer l'ODT" };
// Plain-text formats: Fountain for scripts, Markdown for prose.
const PLAIN = { fountain: "Générer le Fountain", md: "Générer le Markdown", mdzip: "Générer le Markdown" };
const ALL_FORMATS = [...FORMATS, ...Object.keys(PLAIN)];

// `commands.exportBook(format, title, author, mode)` writes the book.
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

  function openExport() {
    part("exTitle").value = bookTitle();
    const author = part("exAuthor");
    if (!author.value) author.value = penName();
    offerPlain();
    openModal(root.id);
    applyLang(root);
  }

  const closeExport = () => closeModal(root.id);

  function doExport() {
    const title = part("exTitle").value.trim() || bookTitle();
    const author = part("exAuthor").value.trim() || "Auteur";
    const mode = checked("exChap", CHAPTER_MODES, "card");
    const format = checked("exFmt", ALL_FORMATS, "epub");
    closeExport();
    if (Object.hasOwn(PLAIN, format)) return commands.exportPlain(format, title, author, part("exSections").checked);
    return commands.exportBook(format, title, author, mode);
  }

  for (const radio of root.querySelectorAll('input[name="exFmt"]')) radio.addEventListener("change", exFmtChange);
  part("exBtn").addEventListener("click", () => doExport());

  return { openExport, closeExport, exFmtChange, doExport };
}
