// The timeline's order rules on a plain card list: sections, statuses,
// counts and the placements of a move. No DOM here.

export const STATUS_WRITTEN = "[ÉCRIT]";

// Sections in order of first appearance; a project without cards has "I".
export function sectionsOf(cards) {
  const seen = new Set();
  for (const c of cards) seen.add(c.p);
  return seen.size ? [...seen] : ["I"];
}

// Tested by substring in this order, so unknown statuses fall to --dev.
export function statVar(s) {
  const v = String(s ?? "");
  if (v.includes("ÉCRIT")) return "--ecrit";
  if (v.includes("ESQ")) return "--esq";
  if (v.includes("AJOUTER")) return "--add";
  return "--dev";
}

// Counted without building a list: the counts follow every keystroke.
export function filterCount(cards, value) {
  if (value === "all") return cards.length;
  let n = 0;
  for (const c of cards) if (c.s === value) n++;
  return n;
}

export function secCount(cards, value) {
  return value === "all" ? cards.length : cards.filter((c) => c.p === value).length;
}

// Every section's count in one pass: section -> cartouches in it.
export function secCounts(cards) {
  const counts = new Map();
  for (const c of cards) counts.set(c.p, (counts.get(c.p) ?? 0) + 1);
  return counts;
}

export function isShown(card, filterS, filterSec) {
  return (filterS === "all" || card.s === filterS) && (filterSec === "all" || card.p === filterSec);
}

// Written share as a whole percentage, halves going up, in integers so
// that 1 of 8 gives 13 and not 12 through a rounding error.
export function progress(cards) {
  const written = filterCount(cards, STATUS_WRITTEN);
  const total = cards.length;
  const pct = total ? Math.floor((200 * written + total) / (2 * total)) : 0;
  return { written, total, pct };
}

// Moves cards[from] so that it lands just before the card now at `target`;
// returns its new position.
export function placeBefore(cards, from, target) {
  const [card] = cards.splice(from, 1);
  const at = from > target ? target : target - 1;
  cards.splice(at, 0, card);
  return at;
}

// Puts cards[i] into section `name` at the top of that section's block, or
// at the end as a new block; returns its new position.
export function placeInSection(cards, i, name) {
  const [card] = cards.splice(i, 1);
  card.p = name;
  const top = cards.findIndex((c) => c.p === name);
  if (top < 0) {
    cards.push(card);
    return cards.length - 1;
  }
  cards.splice(top, 0, card);
  return top;
}
