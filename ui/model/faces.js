// Texts that the timeline and the editor compose from word counts.

// Badge of a card, with n words of which v are validated.
export function badge(n, v) {
  if (n === 0) return { text: "à écrire", style: "todo" };
  if (v > 0) return { text: "✓ " + v + "/" + n, style: "done" };
  return { text: n + " mots", style: "done" };
}

// The count after the editor's full-text label.
export function wcText(n) {
  return n > 0 ? "· " + n + " mots" : "· à écrire";
}
