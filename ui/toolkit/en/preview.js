// English for the formatted preview.
export const EN_PREVIEW = [
  ["Aperçu formaté", "Formatted preview"],
  ["Aperçu —", "Preview —"],
  ["sélectionne une cartouche", "select a card"],
];
