// English for the Fountain / Markdown import and export.
export const EN_PLAIN = [
  ["⇩ Importer Fountain / Markdown…", "⇩ Import Fountain / Markdown…"],
  ["⇩ Importer Fountain / Markdown", "⇩ Import Fountain / Markdown"],
  ["Destination", "Destination"],
  ["Un nouveau projet", "A new project"],
  ["À la suite du projet courant", "After the current project's cards"],
  ["Scène (INT. / EXT.)", "Scene (INT. / EXT.)"],
  ["Section", "Section"],
  ["Saut de page (===)", "Page break (===)"],
  ["scène(s)", "scene(s)"],
  ["note(s)", "note(s)"],
  ["passage(s) /* */ écarté(s)", "/* */ passage(s) left out"],
  ["lu en", "read as"],
  ["Aucun titre : une seule cartouche", "No heading: a single card"],
  ["texte importé ✓", "text imported ✓"],
  ["(logiciels de scénario)", "(screenwriting software)"],
  ["(texte brut)", "(plain text)"],
  ["Markdown, un fichier par cartouche (.zip)", "Markdown, one file per card (.zip)"],
  ["Sections", "Sections"],
  ["Marquer les sections du projet (#)", "Mark the project's sections (#)"],
  ["Générer le Fountain", "Generate the Fountain"],
  ["Générer le Markdown", "Generate the Markdown"],
  ["export du texte…", "exporting the text…"],
  ["Fountain exporté ✓ → dossier Téléchargements", "Fountain exported ✓ → Downloads folder"],
  ["Markdown exporté ✓ → dossier Téléchargements", "Markdown exported ✓ → Downloads folder"],
  ["Markdown (.zip) exporté ✓ → dossier Téléchargements", "Markdown (.zip) exported ✓ → Downloads folder"],
  ["ce fichier n'est pas du texte", "this file is not text"],
  ["Les cartouches s'ajoutent à la suite du projet courant.", "The cards are added after the current project's."],
];

export const EN_PLAIN_PATTERNS = [
  [
    /^Importer (\d+) cartouche\(s\) \?\n\nUn nouveau projet est créé : (.*)$/s,
    "Import $1 card(s)?\n\nA new project is created: $2",
  ],
  [
    /^Importer (\d+) cartouche\(s\) \?\n\nLes cartouches s'ajoutent à la suite du projet courant\.$/,
    "Import $1 card(s)?\n\nThe cards are added after the current project's.",
  ],
  [/^Import impossible : ce fichier n'est pas du texte$/, "Import failed: this file is not text"],
];
