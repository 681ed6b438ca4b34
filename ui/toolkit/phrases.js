// Texts the desk composes from counts and positions, in the interface's
// language: they are built anew at each rendering, never swept.
import { LANG, tr } from "./i18n.js";

const english = () => LANG === "en";

// "1 mot", "2 mots"; "1 word", "2 words".
export function wordCount(n) {
  if (english()) return n + (n === 1 ? " word" : " words");
  return n + (n <= 1 ? " mot" : " mots");
}

// Badge of a card, with n words of which v are validated.
export function badge(n, v) {
  if (n === 0) return { text: tr("à écrire"), style: "todo" };
  if (v > 0) return { text: "✓ " + v + "/" + n, style: "done" };
  return { text: wordCount(n), style: "done" };
}

// The count after the editor's full-text label.
export function wcText(n) {
  return "· " + (n > 0 ? wordCount(n) : tr("à écrire"));
}

// The count against the cartouche's own target: "· 1 234 / 2 000 mots (61 %)".
export function wcGoalText(n, target) {
  const f = (x) => new Intl.NumberFormat(LANG).format(x);
  const share = Math.min(100, Math.floor((n / target) * 100));
  return `· ${f(n)} / ${f(target)} ${english() ? "words" : "mots"} (${share} %)`;
}

export function gaugeText(written, total, pct) {
  return english() ? `${written}/${total} written · ${pct} %` : `${written}/${total} écrits · ${pct} %`;
}

export function cardPosition(position, total) {
  return english() ? `Card ${position} of ${total}` : `Carte n°${position} sur ${total}`;
}

// A project type's word for its sections ("Chapitre", "Acte"…), as shown.
export const groupWord = (group) => tr(group);
