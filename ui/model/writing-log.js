// The current project's writing log: its targets, the words written and the
// minutes spent writing on each day, and this sitting's share. Typing,
// pasting and replacing count (through `logWriting`); anything that changes a
// text another way (an import, a restored version or snapshot) does not.
//
// Stored per project: the targets, the past days (one small entry a day) and
// today's running figures, written only when a figure changes (a word more or
// less, a new minute), never at every keystroke.
import * as kv from "../platform/kv.js";
import { PREFIX } from "../platform/keys.js";
import { emit, on } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "./state.js";
import { nwords } from "./measures.js";
import {
  count,
  dayKey,
  dayNumber,
  dayWords,
  historyText,
  lastDays,
  minuteNumber,
  neededPerDay,
  parseHistory,
  parseTargets,
  projectedFinish,
  storedRecord,
  streak,
} from "./writing-days.js";

export const GOALS_PREFIX = PREFIX.goals;
export const DAYS_PREFIX = PREFIX.days;
export const TODAY_PREFIX = PREFIX.today;
const MAX_TODAY_CARDS = 20_000;
// A stored value this long was not written by us: read as empty.
const MAX_STORED = 2_000_000;

let clock = () => new Date();
let log = null; // { file, targets, history, today, session, seen }

const freshDay = (d) => ({ d, cards: new Map(), m: 0, lm: null, told: false });

function read(key) {
  const raw = kv.getItem(key);
  return raw === null || raw.length > MAX_STORED ? "" : raw;
}

function parseToday(raw, today) {
  const day = freshDay(today);
  const data = storedRecord(raw);
  if (!data || !Number.isFinite(dayNumber(data.d))) return day;
  // A day after today's date is a clock that went back: its figures stay on it.
  day.d = data.d;
  if (data.c && typeof data.c === "object" && !Array.isArray(data.c)) {
    for (const [id, n] of Object.entries(data.c).slice(0, MAX_TODAY_CARDS)) {
      const v = Number(n);
      if (Number.isFinite(v)) day.cards.set(id, Math.max(-1e7, Math.min(1e7, Math.trunc(v))));
    }
  }
  day.m = count(data.m, 1440);
  day.lm = Number.isFinite(Number(data.lm)) ? Number(data.lm) : null;
  day.told = data.t === 1;
  return day;
}

function todayText(day) {
  return JSON.stringify({
    d: day.d,
    c: Object.fromEntries(day.cards),
    m: day.m,
    lm: day.lm,
    t: day.told ? 1 : 0,
  });
}

const changed = () => emit(EV.STATS_CHANGED);
const notice = (message) => emit(EV.NOTICE, { message });

// The words the book has now.
export function bookWords(cards = ws.beats) {
  let n = 0;
  for (const card of cards) n += nwords(card.full);
  return n;
}

function openLog(file) {
  const today = dayKey(clock());
  log = {
    file,
    targets: parseTargets(read(GOALS_PREFIX + file)),
    history: parseHistory(read(DAYS_PREFIX + file), today),
    today: parseToday(read(TODAY_PREFIX + file), today),
    session: { cards: new Map(), m: 0, lm: null, told: false }, // this sitting
    seen: new Map(), // card -> { full, n }: the count of the text it had at its last edit
    target: null, // today's target, fixed when first asked for
  };
  rollOver();
}

// A day that has ended joins the history; today starts empty. A clock that
// went back keeps the later day open.
function rollOver() {
  const now = dayKey(clock());
  if (!(dayNumber(now) > dayNumber(log.today.d))) return false;
  const ended = log.today;
  if (ended.cards.size || ended.m) {
    log.history.set(ended.d, { w: dayWords(ended.cards), m: ended.m, g: log.target ?? log.targets.daily });
    kv.setItem(DAYS_PREFIX + log.file, historyText(log.history));
  }
  log.today = freshDay(now);
  log.target = null;
  kv.setItem(TODAY_PREFIX + log.file, todayText(log.today));
  return true;
}

function current() {
  if (!ws.PROJ_FILE) return null;
  if (!log || log.file !== ws.PROJ_FILE) openLog(ws.PROJ_FILE);
  return log;
}

// Marks the minute as one spent writing; true when it is a new one.
function markMinute(day, now) {
  const minute = minuteNumber(now);
  if (day.lm === minute) return false;
  day.lm = minute;
  day.m = Math.min(day.m + 1, 1440);
  return true;
}

function tellReached(before) {
  const day = log.today;
  const words = dayWords(day.cards);
  const target = todayTarget();
  let told = false;
  if (!day.told && target > 0 && before < target && words >= target) {
    day.told = true;
    told = true;
    notice("🎯 Objectif du jour atteint ✓");
  }
  const { sessionWords, sessionMinutes } = log.targets;
  const s = sessionFigures();
  if (!log.session.told && ((sessionWords > 0 && s.words >= sessionWords) || (sessionMinutes > 0 && s.minutes >= sessionMinutes))) {
    log.session.told = true;
    notice("🎯 Objectif de séance atteint ✓");
  }
  return told;
}

// A cartouche's text went from `before` to its current text by typing,
// pasting or replacing. Its count is the one the editor already noted.
export function logWriting(card, before) {
  const state = current();
  if (!state || !card) return;
  rollOver();
  const now = clock();
  const n = nwords(card.full);
  const seen = state.seen.get(card);
  const was = seen && seen.full === before ? seen.n : nwords(before);
  state.seen.set(card, { full: card.full, n });
  const day = state.today;
  const dayBefore = dayWords(day.cards);
  const delta = n - was;
  let dirty = markMinute(day, now);
  markMinute(state.session, now);
  if (delta !== 0) {
    const id = String(card.id);
    day.cards.set(id, (day.cards.get(id) ?? 0) + delta);
    state.session.cards.set(id, (state.session.cards.get(id) ?? 0) + delta);
    dirty = true;
  }
  if (tellReached(dayBefore)) dirty = true;
  if (!dirty) return;
  kv.setItem(TODAY_PREFIX + state.file, todayText(day));
  changed();
}

// A focus session's running minute counts as writing time.
export function logFocusMinute() {
  const state = current();
  if (!state) return;
  const rolled = rollOver();
  const now = clock();
  markMinute(state.session, now);
  if (!markMinute(state.today, now) && !rolled) return;
  tellReached(dayWords(state.today.cards));
  kv.setItem(TODAY_PREFIX + state.file, todayText(state.today));
  changed();
}

function sessionFigures() {
  return { words: dayWords(log.session.cards), minutes: log.session.m };
}

// Today's target, fixed the first time it is asked for: the author's words a
// day, or what the deadline asks of the words the book had when today began.
function todayTarget() {
  if (log.target === null) {
    const t = log.targets;
    const fromDeadline = () => neededPerDay(t, bookWords() - dayWords(log.today.cards), log.today.d)?.perDay ?? 0;
    log.target = t.daily || (t.book && t.deadline ? fromDeadline() : 0);
  }
  return log.target;
}

export function targets() {
  return current()?.targets ?? parseTargets("");
}

// Sets some of the targets ({ book, deadline, daily, sessionWords,
// sessionMinutes }, or { card, words } for one cartouche).
export function setTargets(patch) {
  const state = current();
  if (!state) return Promise.resolve(false);
  const next = { ...state.targets, cards: { ...state.targets.cards } };
  if ("card" in patch) {
    const n = count(patch.words);
    if (n > 0) next.cards[patch.card] = n;
    else delete next.cards[patch.card];
  } else {
    for (const k of ["book", "daily", "sessionWords"]) if (k in patch) next[k] = count(patch[k]);
    if ("sessionMinutes" in patch) next.sessionMinutes = count(patch.sessionMinutes, 1440);
    if ("deadline" in patch) next.deadline = Number.isFinite(dayNumber(patch.deadline)) ? patch.deadline : null;
  }
  state.targets = parseTargets(JSON.stringify(next));
  state.target = null;
  const done = kv.setItem(GOALS_PREFIX + state.file, JSON.stringify(state.targets));
  changed();
  return done;
}

export function cardTarget(card) {
  return card ? (current()?.targets.cards[card.id] ?? 0) : 0;
}

// Everything the statistics show, worked out now.
export function statsNow(days = 90) {
  const state = current();
  if (!state) return null;
  rollOver();
  const today = state.today.d;
  const book = bookWords();
  const written = dayWords(state.today.cards);
  const todayEntry = { w: written, m: state.today.m, g: todayTarget() };
  const need = neededPerDay(state.targets, book - written, today);
  const remaining = state.targets.book ? Math.max(0, state.targets.book - book) : 0;
  return {
    today,
    targets: state.targets,
    book,
    written,
    minutes: state.today.m,
    dayTarget: todayEntry.g,
    session: sessionFigures(),
    need,
    streak: streak(state.history, today, todayEntry),
    days: lastDays(state.history, today, todayEntry, days),
    finish: projectedFinish(state.history, today, todayEntry, remaining),
    remaining,
  };
}

// A deleted project's log goes with it.
export function forgetLog(file) {
  for (const prefix of [GOALS_PREFIX, DAYS_PREFIX, TODAY_PREFIX]) if (kv.getItem(prefix + file) !== null) kv.removeItem(prefix + file);
  if (log?.file === file) log = null;
}

// Tests drive the day and the minute.
export function setClock(fn) {
  clock = fn || (() => new Date());
  log = null;
}

on(EV.PROJECT_LOADED, () => {
  log = null;
  changed();
});
