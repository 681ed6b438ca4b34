// The writing statistics: what a day's words are, the streak, what is left to
// write per day, local days across midnight and clock changes, stored figures
// that are not ours, and the log the editor's edits feed.
import assert from "node:assert/strict";
import { test } from "node:test";
import * as kv from "../../ui/platform/kv.js";
import { on } from "../../ui/platform/hub.js";
import { EV } from "../../ui/platform/events.js";
import { ws } from "../../ui/model/state.js";
import {
  MAX_DAYS,
  dayKey,
  dayNumber,
  dayWords,
  keyOfNumber,
  lastDays,
  neededPerDay,
  parseHistory,
  parseTargets,
  projectedFinish,
  streak,
} from "../../ui/model/writing-days.js";
import { DAYS_PREFIX, TODAY_PREFIX, logWriting, setClock, setTargets, statsNow } from "../../ui/model/writing-log.js";

test("a day's words: each cartouche adds what it grew by, one that shrank adds nothing", () => {
  const cases = [
    [[], 0],
    [[120], 120],
    [[120, -40], 120],
    [[0, -5, 7], 7],
    [[30, 45], 75],
  ];
  for (const [perCard, want] of cases) assert.equal(dayWords(new Map(perCard.map((n, i) => [String(i), n]))), want, String(perCard));
});

test("what is left to write per day counts today and never goes below nothing", () => {
  const today = "2027-01-04";
  const cases = [
    [{ book: 0, deadline: null }, 100, null],
    [{ book: 80000, deadline: null }, 50000, { remaining: 30000, daysLeft: null, perDay: null, passed: false }],
    [{ book: 80000, deadline: "2027-01-04" }, 79000, { remaining: 1000, daysLeft: 1, perDay: 1000, passed: false }],
    [{ book: 80000, deadline: "2027-01-13" }, 70000, { remaining: 10000, daysLeft: 10, perDay: 1000, passed: false }],
    [{ book: 80000, deadline: "2027-01-06" }, 79999, { remaining: 1, daysLeft: 3, perDay: 1, passed: false }],
    [{ book: 80000, deadline: "2026-12-31" }, 60000, { remaining: 20000, daysLeft: 0, perDay: 20000, passed: true }],
    [{ book: 80000, deadline: "2027-02-01" }, 90000, { remaining: 0, daysLeft: 29, perDay: 0, passed: false }],
  ];
  for (const [targets, atStart, want] of cases) assert.deepEqual(neededPerDay(targets, atStart, today), want, JSON.stringify(targets));
});

test("the streak runs back from today while each day met its own target", () => {
  const today = "2027-01-04";
  const day = (w, g) => ({ w, m: 10, g });
  const history = (entries) => new Map(entries);
  const cases = [
    ["nothing written", history([]), day(0, 500), 0],
    ["today met only", history([]), day(600, 500), 1],
    ["three days before today, today not yet", history([["2027-01-01", day(500, 500)], ["2027-01-02", day(900, 500)], ["2027-01-03", day(501, 500)]]), day(10, 500), 3],
    ["a gap breaks it", history([["2027-01-01", day(800, 500)], ["2027-01-03", day(800, 500)]]), day(800, 500), 2],
    ["a day short of its target breaks it", history([["2027-01-02", day(800, 500)], ["2027-01-03", day(499, 500)]]), day(800, 500), 1],
    ["a day without a target is not met", history([["2027-01-03", day(800, 0)]]), day(800, 500), 1],
  ];
  for (const [name, h, t, want] of cases) assert.equal(streak(h, today, t), want, name);
});

test("local days: midnight starts a new one, a clock change does not", () => {
  const tz = process.env.TZ;
  process.env.TZ = "Europe/Paris";
  try {
    const cases = [
      [new Date(2027, 0, 4, 23, 59, 59), "2027-01-04"],
      [new Date(2027, 0, 5, 0, 0, 0), "2027-01-05"],
      // Summer time starts at 2:00 on 28 March 2027 in Paris; ends 31 October.
      [new Date(2027, 2, 28, 1, 59), "2027-03-28"],
      [new Date(2027, 2, 28, 3, 0), "2027-03-28"],
      [new Date(2027, 2, 28, 23, 30), "2027-03-28"],
      [new Date(2027, 9, 31, 23, 59), "2027-10-31"],
    ];
    for (const [date, want] of cases) assert.equal(dayKey(date), want, date.toString());
    assert.equal(dayNumber("2027-03-29") - dayNumber("2027-03-28"), 1);
    assert.equal(dayNumber("2027-11-01") - dayNumber("2027-10-31"), 1);
    assert.equal(keyOfNumber(dayNumber("2028-02-29")), "2028-02-29");
    for (const bad of ["2027-02-30", "2027-13-01", "hier", "", null, "2027-1-4"]) assert.ok(Number.isNaN(dayNumber(bad)), String(bad));
  } finally {
    process.env.TZ = tz;
  }
});

test("a stored history or target that is not what we wrote reads as empty or clamped", () => {
  const today = "2027-01-04";
  const cases = [
    ["not JSON", "{oops", []],
    ["a list", "[1,2]", []],
    ["a number", "42", []],
    ["negative and not numbers", '{"2027-01-01":{"w":-5,"m":"x"},"2027-01-02":{"w":"12","m":9000}}', [["2027-01-01", { w: 0, m: 0, g: 0 }], ["2027-01-02", { w: 12, m: 1440, g: 0 }]]],
    ["days after today and not days", '{"2027-01-05":{"w":9},"2027-02-30":{"w":9},"demain":{"w":9},"2027-01-04":{"w":3}}', [["2027-01-04", { w: 3, m: 0, g: 0 }]]],
    ["an entry that is not a record", '{"2027-01-03":7,"2027-01-02":null}', []],
  ];
  for (const [name, raw, want] of cases) assert.deepEqual([...parseHistory(raw, today)], want, name);

  // Far more entries than a life of writing: the newest are kept, in order.
  const many = {};
  for (let n = dayNumber(today) - 20000; n <= dayNumber(today); n++) many[keyOfNumber(n)] = { w: 1, m: 1 };
  const kept = parseHistory(JSON.stringify(many), today);
  assert.equal(kept.size, MAX_DAYS);
  assert.equal([...kept.keys()].at(-1), today);

  assert.deepEqual(parseTargets('{"book":-3,"deadline":"jamais","daily":"x","cards":{"c_1":"500","c_2":-1}}'), {
    book: 0,
    deadline: null,
    daily: 0,
    sessionWords: 0,
    sessionMinutes: 0,
    cards: { c_1: 500 },
  });
});

test("the last days and the finishing date at the recent pace", () => {
  const today = "2027-01-04";
  const history = new Map([
    ["2027-01-01", { w: 700, m: 30, g: 0 }],
    ["2026-10-01", { w: 99, m: 1, g: 0 }],
  ]);
  const days = lastDays(history, today, { w: 700, m: 20 }, 90);
  assert.equal(days.length, 90);
  assert.equal(days.at(-1).key, today);
  assert.equal(days.at(-1).w, 700);
  assert.equal(days.find((d) => d.key === "2027-01-01").w, 700);
  assert.equal(days[0].key, "2026-10-07");
  // 1,400 words in 14 days: 100 a day; 1,000 left is 10 days away.
  assert.deepEqual(projectedFinish(history, today, { w: 700 }, 1000), { pace: 100, day: "2027-01-14" });
  assert.equal(projectedFinish(new Map(), today, { w: 0 }, 1000), null);
  assert.equal(projectedFinish(history, today, { w: 700 }, 0), null);
});

test("the log counts typing, not other changes, keeps today across a restart and rolls days over", () => {
  let now = new Date(2027, 0, 4, 9, 0);
  setClock(() => now);
  ws.PROJ_FILE = "roman.js";
  for (const prefix of [DAYS_PREFIX, TODAY_PREFIX]) kv.removeItem(prefix + ws.PROJ_FILE);
  const told = [];
  on(EV.NOTICE, ({ message }) => told.push(message));
  const card = { id: "c_a", full: "un deux trois" };
  const other = { id: "c_b", full: "" };
  ws.beats = [card, other];
  const type = (c, text) => {
    const before = c.full;
    c.full = text;
    logWriting(c, before);
  };

  setTargets({ daily: 5 });
  type(card, "un deux trois quatre");
  now = new Date(2027, 0, 4, 9, 1);
  type(card, "un deux trois quatre cinq six");
  assert.equal(statsNow().written, 3);
  // A restored version changes the text without typing: not counted, and the
  // next keystroke counts only itself.
  card.full = "un";
  type(card, "un deux");
  assert.equal(statsNow().written, 4);
  // Deleting lowers the day's net, never below nothing for the cartouche.
  type(card, "");
  assert.equal(statsNow().written, 2);
  type(card, "");
  type(other, "a b c d e f");
  assert.equal(statsNow().written, 8);
  assert.equal(statsNow().minutes, 2);
  assert.deepEqual(told, ["🎯 Objectif du jour atteint ✓"]);

  // A restart reads today's figures back.
  setClock(() => now);
  assert.equal(statsNow().written, 8);

  // The next day: yesterday joins the history; a clock set back keeps it.
  now = new Date(2027, 0, 5, 0, 0, 5);
  const next = statsNow();
  assert.equal(next.written, 0);
  assert.deepEqual(JSON.parse(kv.getItem(DAYS_PREFIX + "roman.js"))["2027-01-04"], { w: 8, m: 2, g: 5 });
  assert.equal(next.streak, 1);
  now = new Date(2027, 0, 3, 12, 0);
  type(other, "a b c d e f g");
  const back = statsNow();
  assert.equal(back.today, "2027-01-05");
  assert.equal(back.written, 1);
  assert.ok(back.days.every((d) => d.w >= 0));
  setClock(null);
});
