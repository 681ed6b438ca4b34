// The rules of the writing statistics, as pure functions of dates and counts:
// local days, what a day's words are, the streak, what is left to write per
// day and when the book would be finished at the recent pace. No DOM, no store.

export const MAX_DAYS = 4000; // about eleven years of one entry a day
export const MAX_WORDS = 10_000_000; // beyond any book: a stored figure above it is not ours
const MINUTES_A_DAY = 1440;
const DAY_MS = 86_400_000;
const KEY = /^(\d{4})-(\d{2})-(\d{2})$/;

const pad = (n) => String(n).padStart(2, "0");

// The author's local calendar day, "2027-01-04".
export function dayKey(date = new Date()) {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

// A day as a whole number (days since 1970-01-01), counted on the calendar,
// so that a day with a clock change is still one day; NaN when not a date.
export function dayNumber(key) {
  const m = KEY.exec(String(key));
  if (!m) return NaN;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const at = Date.UTC(y, mo - 1, d);
  const back = new Date(at);
  if (back.getUTCFullYear() !== y || back.getUTCMonth() !== mo - 1 || back.getUTCDate() !== d) return NaN;
  return at / DAY_MS;
}

export function keyOfNumber(n) {
  const d = new Date(n * DAY_MS);
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
}

// The minute an instant falls in (minutes since 1970).
export const minuteNumber = (date = new Date()) => Math.floor(date.getTime() / 60_000);

// A count as stored: a whole number from 0 to `max`, anything else 0.
export function count(value, max = MAX_WORDS) {
  const n = Number(value);
  if (!Number.isFinite(n) || n <= 0) return 0;
  return Math.min(Math.floor(n), max);
}

// A day's words: each edited cartouche adds what its count grew by that day;
// one whose text shrank adds nothing, never less.
export function dayWords(perCard) {
  let sum = 0;
  for (const n of perCard.values()) if (n > 0) sum += n;
  return sum;
}

// A stored value read as a record ({…}), or null when it is anything else.
export function storedRecord(raw) {
  try {
    const data = JSON.parse(raw);
    return data && typeof data === "object" && !Array.isArray(data) ? data : null;
  } catch {
    return null;
  }
}

// The stored history, { "2027-01-03": { w, m, g } }, read as we wrote it or
// not at all: entries that are not days, days after today, and figures that
// are not counts are dropped; the newest MAX_DAYS are kept.
export function parseHistory(raw, today) {
  const out = new Map();
  const data = storedRecord(raw);
  if (!data) return out;
  const last = dayNumber(today);
  const kept = [];
  for (const [key, entry] of Object.entries(data)) {
    const n = dayNumber(key);
    if (!(n <= last) || !entry || typeof entry !== "object") continue;
    kept.push([n, key, { w: count(entry.w), m: count(entry.m, MINUTES_A_DAY), g: count(entry.g) }]);
  }
  kept.sort((a, b) => a[0] - b[0]);
  for (const [, key, entry] of kept.slice(-MAX_DAYS)) out.set(key, entry);
  return out;
}

export function historyText(history) {
  const keys = [...history.keys()].sort((a, b) => dayNumber(a) - dayNumber(b)).slice(-MAX_DAYS);
  return JSON.stringify(Object.fromEntries(keys.map((k) => [k, history.get(k)])));
}

// The targets: book length, deadline, words a day, session goal, per card.
export function parseTargets(raw) {
  const out = { book: 0, deadline: null, daily: 0, sessionWords: 0, sessionMinutes: 0, cards: {} };
  const data = storedRecord(raw);
  if (!data) return out;
  out.book = count(data.book);
  out.deadline = Number.isFinite(dayNumber(data.deadline)) ? data.deadline : null;
  out.daily = count(data.daily);
  out.sessionWords = count(data.sessionWords);
  out.sessionMinutes = count(data.sessionMinutes, MINUTES_A_DAY);
  if (data.cards && typeof data.cards === "object" && !Array.isArray(data.cards)) {
    for (const [id, n] of Object.entries(data.cards)) if (count(n) > 0) out.cards[id] = count(n);
  }
  return out;
}

// What is left to write each day to reach `book` words by the deadline, from
// the words the book had when today began; today counts as a day left.
export function neededPerDay({ book, deadline }, wordsAtDayStart, today) {
  if (!book) return null;
  const remaining = Math.max(0, book - wordsAtDayStart);
  if (!deadline) return { remaining, daysLeft: null, perDay: null, passed: false };
  const daysLeft = Math.max(0, dayNumber(deadline) - dayNumber(today) + 1);
  if (daysLeft === 0) return { remaining, daysLeft, perDay: remaining, passed: true };
  return { remaining, daysLeft, perDay: Math.ceil(remaining / daysLeft), passed: false };
}

// Days in a row, up to today, whose words met that day's target. Today counts
// once met; until then the streak runs to yesterday.
export function streak(history, today, todayEntry) {
  let n = 0;
  const met = (e) => Boolean(e) && e.g > 0 && e.w >= e.g;
  let day = dayNumber(today);
  if (met(todayEntry)) n++;
  for (day -= 1; ; day--) {
    if (!met(history.get(keyOfNumber(day)))) return n;
    n++;
  }
}

// The last `n` days, oldest first, today's figures included.
export function lastDays(history, today, todayEntry, n = 90) {
  const end = dayNumber(today);
  const out = [];
  for (let day = end - n + 1; day <= end; day++) {
    const key = keyOfNumber(day);
    const entry = day === end ? todayEntry : history.get(key);
    out.push({ key, w: entry?.w ?? 0, m: entry?.m ?? 0 });
  }
  return out;
}

// When the book would reach its length at the pace of the last 14 days
// (today included): the day's key, or null when there is no pace or nothing left.
export function projectedFinish(history, today, todayEntry, remaining, days = 14) {
  if (!(remaining > 0)) return null;
  const written = lastDays(history, today, todayEntry, days).reduce((s, d) => s + d.w, 0);
  if (written <= 0) return null;
  const pace = written / days;
  return { pace: Math.round(pace), day: keyOfNumber(dayNumber(today) + Math.ceil(remaining / pace)) };
}
