// English for the manuscript import dialog and its messages.
export const EN_DOC_IMPORT = [
  ["📄 Importer un document (.docx / .odt)", "📄 Import a document (.docx / .odt)"],
  ["Une cartouche à chaque…", "A card at each…"],
  ["Marqueur de chapitre", "Chapter marker"],
  ["(début de ligne)", "(start of line)"],
  ["Regrouper en sections", "Group into sections"],
  ["Importer", "Import"],
  ["Aucune", "None"],
  ["paragraphes", "paragraphs"],
  ["titres :", "headings:"],
  ["aucun style de titre détecté", "no heading style found"],
  ["cartouche(s)", "card(s)"],
  ["Marqueur texte (ex. « Chapitre »)", "Text marker (e.g. “Chapitre”)"],
  ["lecture du document…", "reading the document…"],
  ["rien à importer", "nothing to import"],
  ["document importé ✓", "document imported ✓"],
];

export const EN_DOC_IMPORT_PATTERNS = [
  [/^Titre (\d+)$/, "Heading $1"],
  [/^Import impossible : (.*)$/s, "Import failed: $1"],
  [
    /^Importer (\d+) cartouche\(s\) \?\n\n⚠ Remplace le contenu du projet courant \(crée d'abord un projet vide si besoin\)\.$/,
    "Import $1 card(s)?\n\n⚠ Replaces the content of the current project (create an empty project first if needed).",
  ],
];
