// The focus timer's countdown, driven by a hand-held clock: time texts, the
// ring's offset, the words shown and the rules of presets, pauses and ends.
import assert from "node:assert/strict";
import { test } from "node:test";
import { on } from "../../ui/platform/hub.js";
import { EV } from "../../ui/platform/events.js";
import { FR_C, pomo, pomoFmt, pomoReset, pomoSet, pomoToggle, pomoView, setTickSource } from "../../ui/model/focus-timer.js";

const live = new Set();
setTickSource({
  start: (fn) => {
    const h = { fn };
    live.add(h);
    return h;
  },
  stop: (h) => live.delete(h),
});
const tick = (n = 1) => {
  for (let k = 0; k < n; k++) for (const h of [...live]) h.fn();
};
let ends = 0;
on(EV.FOCUS_ENDED, () => ends++);

function fresh() {
  pomoReset();
  pomoSet(20);
  pomo.pomoN = 0;
  ends = 0;
}
const shown = () => {
  const v = pomoView();
  return [v.time, v.word, v.main, v.pill];
};

test("pomoFmt writes minutes with at least two digits and seconds with two", () => {
  const cases = [
    [1200, "20:00"],
    [425, "07:05"],
    [7200, "120:00"],
    [59, "00:59"],
    [0, "00:00"],
    [3599, "59:59"],
  ];
  for (const [s, text] of cases) assert.equal(pomoFmt(s), text, String(s));
});

test("the ring's dash offset follows the fraction left, with one decimal, held within the ring", () => {
  const cases = [
    [20, 1200, "0.0"],
    [20, 600, "270.0"],
    [20, 0, "540.0"],
    [60, 900, "405.0"], // a quarter left
    [20, 1199, "0.5"],
    [20, 3000, "0.0"], // more left than a whole session
  ];
  for (const [pomoLen, pomoT, offset] of cases) {
    assert.equal(pomoView({ pomoLen, pomoT, pomoRun: true, pomoN: 0 }).offset, offset, `${pomoLen} ${pomoT}`);
  }
  assert.equal(FR_C, 540);
});

test("a 20-minute session reads 00:00 after 1200 ticks and ends at the next one", () => {
  fresh();
  assert.deepEqual(shown(), ["20:00", "prêt", "▶ Démarrer", false]);
  pomoToggle();
  assert.deepEqual(shown(), ["20:00", "en cours", "⏸ Pause", true]);
  tick(1200);
  assert.deepEqual(shown(), ["00:00", "en cours", "⏸ Pause", true]);
  assert.equal(ends, 0);
  tick();
  assert.equal(ends, 1);
  assert.deepEqual(shown(), ["20:00", "prêt", "▶ Démarrer", false]);
  assert.equal(pomoView().count, "1");
  assert.equal(live.size, 0, "the end stops the timer");
});

test("presets: a paused session is dropped, a running one keeps its time and ends on the new length", () => {
  fresh();
  pomoToggle();
  tick(1200 - 754); // 12:34 left
  pomoToggle();
  assert.deepEqual(shown(), ["12:34", "en pause", "▶ Reprendre", false]);
  pomoSet(60);
  assert.deepEqual(shown(), ["60:00", "prêt", "▶ Démarrer", false]);

  fresh();
  pomoToggle();
  tick(300); // 15:00 left
  pomoSet(60);
  assert.deepEqual(shown(), ["15:00", "en cours", "⏸ Pause", true]);
  assert.equal(pomoView().offset, "405.0");
  tick(901);
  assert.equal(ends, 1);
  assert.equal(pomo.pomoT, 3600);
  assert.equal(pomoView().len, "60 MIN");

  pomoSet(120);
  assert.deepEqual([pomoView().time, pomoView().len], ["120:00", "120 MIN"]);
});

test("pause before the first tick, resume, reset keeps the count, and only one timer lives", () => {
  fresh();
  pomoToggle();
  pomoToggle();
  assert.deepEqual(shown(), ["20:00", "prêt", "▶ Démarrer", false]);
  assert.equal(live.size, 0);
  for (let k = 0; k < 2; k++) {
    pomoToggle();
    tick(1201);
  }
  assert.equal(pomo.pomoN, 2);
  pomoToggle();
  pomoToggle();
  pomoToggle();
  assert.equal(live.size, 1, "starting again never leaves a second timer");
  tick(5);
  pomoToggle();
  assert.deepEqual(shown(), ["19:55", "en pause", "▶ Reprendre", false]);
  pomoToggle();
  assert.equal(pomoView().pill, true);
  pomoReset();
  assert.deepEqual(shown(), ["20:00", "prêt", "▶ Démarrer", false]);
  assert.equal(pomo.pomoN, 2);
  assert.equal(live.size, 0);
});

test("a preset that is not a whole positive number of minutes changes nothing", () => {
  fresh();
  for (const bad of [0, -20, 12.5, "abc", null, undefined, NaN, Infinity]) pomoSet(bad);
  assert.deepEqual([pomo.pomoLen, pomo.pomoT], [20, 1200]);
});
