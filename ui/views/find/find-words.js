// The texts the search composes from counts and places, in the interface's language.
import { tr } from "../../toolkit/i18n.js";

const plural = (n, one, many) => n + " " + (n <= 1 ? one : many);

// "12 résultats dans 3 cartouches"; the English comes from the dictionary's patterns.
export function findSummary(total, cards) {
  if (!total) return tr("aucun résultat");
  const text = plural(total, "résultat", "résultats");
  return tr(cards ? text + " dans " + plural(cards, "cartouche", "cartouches") : text);
}

const WHERE = { t: "titre", x: "résumé", full: "texte", nt: "note · titre", nx: "note" };

export function whereText(where, n) {
  return where === "v" ? tr("version") + " " + n : tr(WHERE[where] || where);
}

// "3 remplacements dans 2 cartouches ?"
export function replaceQuestion(total, cards) {
  return tr("Remplacer " + plural(total, "occurrence", "occurrences") + " dans " + plural(cards, "cartouche", "cartouches") + " ?");
}
