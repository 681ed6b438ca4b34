// English for the element bar of the typed-block editor.
export const EN_SCRIPT_EDITOR = [
  ["Scène", "Scene"],
  ["Perso", "Character"],
  ["Parenth.", "Paren."],
  ["Réplique", "Line"],
  ["Didascalie", "Stage direction"],
  ["Tab = type suivant · Maj+Tab = précédent · Entrée = enchaîne", "Tab = next type · Shift+Tab = previous · Enter = next block"],
];
