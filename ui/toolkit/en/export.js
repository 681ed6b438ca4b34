// English for the book export dialog and its messages.
export const EN_EXPORT = [
  ["Format", "Format"],
  ["EPUB", "EPUB"],
  ["Word (.docx)", "Word (.docx)"],
  ["OpenDocument (.odt)", "OpenDocument (.odt)"],
  ["(LibreOffice)", "(LibreOffice)"],
  ["rien à exporter", "nothing to export"],
  ["génération du livre…", "writing the book…"],
  ["EPUB exporté ✓ → dossier Téléchargements", "EPUB exported ✓ → Downloads folder"],
  ["Word (.docx) exporté ✓ → dossier Téléchargements", "Word (.docx) exported ✓ → Downloads folder"],
  ["ODT exporté ✓ → dossier Téléchargements", "ODT exported ✓ → Downloads folder"],
];

export const EN_EXPORT_PATTERNS = [[/^⚠ Export du livre impossible : (.*)$/s, "⚠ The book could not be exported: $1"]];
