// The statistics' figures in words, in the interface's language: numbers
// grouped as the language groups them, dates as it writes them.
import { LANG } from "../../toolkit/i18n.js";
import { dayNumber } from "../../model/writing-days.js";

const en = () => LANG === "en";
export const num = (n) => new Intl.NumberFormat(LANG).format(n);

export const words = (n) => num(n) + (en() ? (n === 1 ? " word" : " words") : n <= 1 ? " mot" : " mots");
export const minutes = (n) => num(n) + " min";
export const days = (n) => num(n) + (en() ? (n === 1 ? " day" : " days") : n <= 1 ? " jour" : " jours");
export const pct = (n, of) => (of > 0 ? Math.min(100, Math.floor((n / of) * 100)) : 0);

// "12 345 / 80 000 mots (15 %)"
export function against(n, target, unit = words) {
  return `${num(n)} / ${unit(target)} (${pct(n, target)} %)`;
}

// A day's key as a date: "lundi 4 janvier 2027".
export function dayText(key, options = { weekday: "long", day: "numeric", month: "long", year: "numeric" }) {
  const at = new Date(dayNumber(key) * 86_400_000);
  return new Intl.DateTimeFormat(LANG, { ...options, timeZone: "UTC" }).format(at);
}

// A bar's tooltip: "lundi 4 janvier 2027 : 1 234 mots · 45 min".
export function dayTip(key, w, m) {
  return `${dayText(key)}${en() ? ":" : " :"} ${words(w)} · ${minutes(m)}`;
}

export function perDayText(need) {
  if (!need) return "—";
  if (need.remaining === 0) return en() ? "length reached ✓" : "longueur atteinte ✓";
  if (need.daysLeft === null) return en() ? "no deadline" : "pas d'échéance";
  if (need.passed) return en() ? `deadline passed · ${words(need.remaining)} to go` : `échéance dépassée · ${words(need.remaining)} restants`;
  const left = en() ? `${days(need.daysLeft)} left` : `${days(need.daysLeft)} restant${need.daysLeft > 1 ? "s" : ""}`;
  return `${words(need.perDay)} · ${left}`;
}

export function finishText(finish) {
  if (!finish) return "—";
  return `${dayText(finish.day, { day: "numeric", month: "long", year: "numeric" })} · ${words(finish.pace)}/${en() ? "day" : "jour"}`;
}
