// The desk's own texts beyond the base dictionary: section words, menus,
// status messages and the questions built around the author's words.
export const EN_DESK = [
  ["Chapitre", "Chapter"],
  ["Acte", "Act"],
  ["Séquence", "Sequence"],
  ["Recueil", "Collection"],
  ["Partie", "Part"],
  ["Toutes", "All"],
  ["📜 Voir l'historique (", "📜 View history ("],
  ["Historique des versions", "Version history"],
  ["Supprimer la cartouche", "Delete the card"],
  ["Assigner à une section", "Assign to a section"],
  ["enregistré ✓", "saved ✓"],
  ["cartouche supprimée", "card deleted"],
  ["projet créé", "project created"],
  ["projet supprimé", "project deleted"],
  ["projet importé ✓", "project imported ✓"],
  ["nouveau projet importé ✓", "new project imported ✓"],
  ["titre requis", "title required"],
  ["bord de sections", "no section further"],
  ["version locale (fichier absent de projets/)", "local version (file missing from projets/)"],
  ["⚠ projets/ introuvable — version embarquée", "⚠ projets/ not found — built-in version"],
  ["⚠ projets/index.js introuvable", "⚠ projets/index.js not found"],
  ["Titre du projet", "Project title"],
  ["Type d'ouvrage", "Type of work"],
  ["(définitif — il pilote les libellés)", "(final — it drives the labels)"],
  ["Créer", "Create"],
  ["⚠ Ce projet ne peut pas être lu pour l'instant. Réessaie dans un instant.", "⚠ This project cannot be read right now. Try again in a moment."],
];

// Messages built around a name or a reason: the frame is translated, the
// inserted words are left as they are.
export const EN_DESK_PATTERNS = [
  [/^Supprimer définitivement « (.*) » \?\n\n⚠ Aucun retour arrière possible\.$/s, "Delete « $1 » for good?\n\n⚠ This cannot be undone."],
  [/^Supprimer le projet « (.*) » \?\n\n⚠ Irréversible : cartouches et historique perdus\.$/s, "Delete the project « $1 »?\n\n⚠ Irreversible: cards and history will be lost."],
  [/^⚠ La copie \.json n'a pas pu être enregistrée : (.*)\n\nSupprimer quand même \?$/s, "⚠ The .json copy could not be saved: $1\n\nDelete anyway?"],
  [/^⚠ Export impossible : (.*)$/s, "⚠ Export failed: $1"],
  [/^JSON illisible : (.*)$/s, "Unreadable JSON: $1"],
  [/^⚠ Enregistrement impossible : (.*)\.\nTes changements restent en mémoire et seront enregistrés de nouveau à la prochaine modification\.$/s,
    "⚠ Saving failed: $1.\nYour changes stay in memory and will be saved again with the next change."],
  [/^(Chapitre|Section|Acte|Séquence|Recueil|Partie) — titre :$/, (_, g) => ({ Chapitre: "Chapter", Section: "Section", Acte: "Act", Séquence: "Sequence", Recueil: "Collection", Partie: "Part" })[g] + " — title:"],
];
