// English for the version history: its list, its views and its messages.
export const EN_HISTORY = [
  ["Historique ·", "History ·"],
  ["⇄ coche deux versions pour les comparer côte à côte", "⇄ tick two versions to compare them side by side"],
  ["Aucune version enregistrée.", "No version saved."],
  ["Utilise « Enregistrer une version » dans l'éditeur.", "Use « Save a version » in the editor."],
  ["✕ Fermer l'historique", "✕ Close the history"],
  ["Pas de version à afficher.", "No version to show."],
  ["Enregistre une version depuis l'éditeur.", "Save a version from the editor."],
  ["· aperçu lecture seule «", "· read-only preview «"],
  ["↩ Restaurer cette version", "↩ Restore this version"],
  ["🗑 Supprimer", "🗑 Delete"],
  ["(vide)", "(empty)"],
  ["Comparaison V", "Comparison V"],
  ["retiré", "removed"],
  ["ajouté", "added"],
  ["✕ Quitter la comparaison", "✕ Leave the comparison"],
  ["comparaison en cours…", "comparing…"],
  ["⚠ comparaison simplifiée : versions trop différentes, alignées par paragraphes", "⚠ simplified comparison: the versions differ too much, aligned paragraph by paragraph"],
  ["date inconnue", "unknown date"],
  ["déjà la version courante", "already the current version"],
  ["version enregistrée ✓", "version saved ✓"],
  ["version restaurée", "version restored"],
  ["⚠ les versions d'une cartouche étaient illisibles", "⚠ a card's versions could not be read"],
];

// The two questions, around the version's number.
export const EN_HISTORY_PATTERNS = [
  [/^Restaurer la version V(\d+) \? \(le texte courant est d'abord enregistré dans l'historique\)$/, "Restore version V$1? (the current text is saved in the history first)"],
  [/^Supprimer la version V(\d+) \?$/, "Delete version V$1?"],
];
