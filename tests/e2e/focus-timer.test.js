// The focus timer as the author sees it: the ring, its texts and buttons, the
// presets, the header's pill and the end of a session, in French and English.
// Ticks are given by hand through the page's test clock, except in the one
// test that checks the real one-second timer.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By } from "selenium-webdriver";
import { cleanup, launch, until } from "./harness.js";
import { answerBox } from "./workspace-helpers.js";

let app;
before(async () => {
  app = await launch({ width: 1400, height: 900 });
  await app.exec("tessaryn.focusClock()");
  await click("#outilsBtn");
});
after(async () => {
  await app?.quit();
  if (app) cleanup(app.profile);
});

const click = (css, on = app) => on.driver.findElement(By.css(css)).click();
const tick = (n, on = app) => on.exec(`tessaryn.clock.tick(${n})`);

// What the pane and the pill show.
const shown = (on = app) =>
  on.exec(`
    const $ = (id) => document.getElementById(id);
    const pill = $('pomoPill');
    return {
      time: $('pomoTime').textContent,
      len: $('pomoLenTxt').textContent,
      offset: $('pomoArc').getAttribute('stroke-dashoffset'),
      line: $('pomoCount').textContent,
      bold: $('pomoCount').querySelector('b').textContent,
      main: $('pomoGo').textContent,
      presets: [...document.querySelectorAll('.pomo-presets button.on')].map((b) => b.textContent),
      pill: pill.hidden ? null : pill.textContent,
    };`);

// The session's end: the next tick, given outside the script because the
// message holds the page until it is answered.
async function endSession(on = app) {
  await on.exec("setTimeout(() => tessaryn.clock.tick(1))");
  return answerBox(on);
}

// An audio system that records what it is asked to play.
const RECORDING_AUDIO = `
  window.__chimes = [];
  window.AudioContext = class {
    constructor() {
      const rec = { closed: false };
      window.__chimes.push(rec);
      this.rec = rec;
      this.currentTime = 5;
      this.destination = { kind: 'destination' };
    }
    createOscillator() {
      const rec = this.rec;
      return {
        kind: 'oscillator', type: 'square', frequency: { value: 440 },
        connect(node) { rec.oscTo = node.kind; },
        start(at) { rec.type = this.type; rec.hz = this.frequency.value; rec.startAt = at ?? 0; },
        stop(at) { rec.stopAt = at; },
      };
    }
    createGain() {
      const rec = this.rec;
      return { kind: 'gain', gain: { value: 1 }, connect(node) { rec.gain = this.gain.value; rec.gainTo = node.kind; } };
    }
    close() { this.rec.closed = true; return Promise.resolve(); }
  };`;

test("at rest: 20:00 in a whole ring, ready, no pill; the ring and the pill take the palette's colours", async () => {
  assert.deepEqual(await shown(), {
    time: "20:00",
    len: "20 MIN",
    offset: "0.0",
    line: "0 session · prêt",
    bold: "0",
    main: "▶ Démarrer",
    presets: ["20"],
    pill: null,
  });
  const looks = await app.exec(`
    const css = getComputedStyle(document.body);
    const token = (name) => { const probe = document.createElement('i'); probe.style.color = 'var(' + name + ')';
      document.body.append(probe); const c = getComputedStyle(probe).color; probe.remove(); return c; };
    const arc = getComputedStyle(document.getElementById('pomoArc'));
    const track = getComputedStyle(document.querySelector('.pomo-track'));
    const pill = document.getElementById('pomoPill');
    pill.hidden = false;
    const p = getComputedStyle(pill);
    const out = { arc: arc.stroke, lime: token('--lime'), track: track.stroke, trackToken: token('--track'),
      width: arc.strokeWidth, cap: arc.strokeLinecap, pill: p.color, pillBorder: p.borderTopColor, lime2: token('--lime2'),
      weight: p.fontWeight, title: pill.title, mono: /mono|courier/i.test(p.fontFamily), resting: pill.textContent };
    pill.hidden = true;
    return out;`);
  assert.equal(looks.arc, looks.lime);
  assert.equal(looks.track, looks.trackToken);
  assert.deepEqual([looks.width, looks.cap], ["12px", "round"]);
  assert.deepEqual([looks.pill, looks.pillBorder], [looks.lime2, looks.lime2]);
  assert.deepEqual([looks.weight, looks.title, looks.mono, looks.resting], ["700", "Minuteur Focus", true, "🍅 20:00"]);
});

test("a 20-minute session shows 00:00 after 1200 ticks; the next tick chimes, counts, resets and tells the author", async () => {
  await app.exec(RECORDING_AUDIO);
  await click("#pomoGo");
  assert.deepEqual(await shown(), {
    time: "20:00",
    len: "20 MIN",
    offset: "0.0",
    line: "0 session · en cours",
    bold: "0",
    main: "⏸ Pause",
    presets: ["20"],
    pill: "🍅 20:00",
  });
  await tick(300);
  assert.deepEqual([(await shown()).time, (await shown()).offset, (await shown()).pill], ["15:00", "135.0", "🍅 15:00"]);
  await tick(899);
  assert.deepEqual([(await shown()).time, (await shown()).offset], ["00:01", "539.5"]);
  await tick(1);
  const zero = await shown();
  assert.deepEqual([zero.time, zero.offset, zero.pill, zero.line], ["00:00", "540.0", "🍅 00:00", "0 session · en cours"]);
  assert.deepEqual(await app.exec("return window.__chimes.length"), 0);

  assert.equal(await endSession(), "⏰ Séance Focus terminée. Bien joué.");
  assert.deepEqual(await shown(), {
    time: "20:00",
    len: "20 MIN",
    offset: "0.0",
    line: "1 session · prêt",
    bold: "1",
    main: "▶ Démarrer",
    presets: ["20"],
    pill: null,
  });
  const state = await app.exec("return tessaryn.focus()");
  assert.deepEqual([state.pomoRun, state.pomoInt, state.pomoN], [false, false, 1]);
  assert.equal(await app.exec("return tessaryn.clock.timers()"), 0, "the end stops the timer");
  const chimes = await until(async () => {
    const c = await app.exec("return window.__chimes");
    return c.length === 1 && c[0].closed ? c : null;
  }, "the chime's context is closed");
  assert.deepEqual(chimes[0], {
    closed: true,
    type: "sine",
    hz: 880,
    startAt: 0,
    stopAt: 5.4,
    gain: 0.08,
    gainTo: "destination",
    oscTo: "gain",
  });
});

test("presets: chosen while paused they drop the session; while running they keep the time and set the next length", async () => {
  await click("#pomoGo");
  await tick(1200 - 754);
  await click("#pomoGo");
  let v = await shown();
  assert.deepEqual([v.time, v.line, v.main, v.pill], ["12:34", "1 session · en pause", "▶ Reprendre", null]);
  await click('.pomo-presets [data-min="60"]');
  v = await shown();
  assert.deepEqual([v.time, v.len, v.line, v.main, v.presets, v.offset], ["60:00", "60 MIN", "1 session · prêt", "▶ Démarrer", ["60"], "0.0"]);

  await click('.pomo-presets [data-min="20"]');
  await click("#pomoGo");
  await tick(300);
  await click('.pomo-presets [data-min="60"]');
  v = await shown();
  assert.deepEqual([v.time, v.len, v.offset, v.line, v.pill], ["15:00", "60 MIN", "405.0", "1 session · en cours", "🍅 15:00"]);
  await tick(1);
  assert.equal((await shown()).time, "14:59");
  await tick(899);
  assert.equal(await endSession(), "⏰ Séance Focus terminée. Bien joué.");
  v = await shown();
  assert.deepEqual([v.time, v.len, v.line], ["60:00", "60 MIN", "2 session · prêt"], "the next session lasts an hour");

  await click('.pomo-presets [data-min="120"]');
  v = await shown();
  assert.deepEqual([v.time, v.len, v.presets], ["120:00", "120 MIN", ["120"]]);
  await click('.pomo-presets [data-min="20"]');
});

test("pausing before the first tick leaves a ready timer; the pill follows the running state; reset keeps the count", async () => {
  await click("#pomoGo");
  await click("#pomoGo");
  let v = await shown();
  assert.deepEqual([v.time, v.line, v.main, v.pill], ["20:00", "2 session · prêt", "▶ Démarrer", null]);

  await click("#pomoGo");
  await tick(5);
  assert.equal((await shown()).pill, "🍅 19:55");
  await click("#pomoGo");
  assert.equal((await shown()).pill, null, "gone as soon as the countdown pauses");
  await click("#pomoGo");
  v = await shown();
  assert.deepEqual([v.pill, v.main, v.line], ["🍅 19:55", "⏸ Pause", "2 session · en cours"]);
  for (let k = 0; k < 4; k++) await click("#pomoGo");
  assert.equal(await app.exec("return tessaryn.clock.timers()"), 1, "never more than one timer");

  // The countdown goes on behind another tab and a closed panel; the pill brings the focus tab back.
  await click('.tp-tab[data-tab="notes"]');
  await click("#tpClose");
  await tick(55);
  assert.equal((await shown()).pill, "🍅 19:00");
  await click("#pomoPill");
  assert.deepEqual(
    await app.exec(`return [document.body.classList.contains('noplayer'), [...document.querySelectorAll('.tp-tab.on')].map((t) => t.dataset.tab),
      getComputedStyle(document.getElementById('tp_focus')).display]`),
    [false, ["focus"], "block"],
  );

  await click("#pomoReset");
  v = await shown();
  assert.deepEqual([v.time, v.line, v.main, v.pill, v.offset], ["20:00", "2 session · prêt", "▶ Démarrer", null, "0.0"]);
  assert.equal(await app.exec("return tessaryn.clock.timers()"), 0);
  assert.equal(await app.exec("return document.getElementById('pomoReset').title"), "Reset");
});

test("an audio system that refuses to play leaves the end silent, and the end goes on", async () => {
  await app.exec("window.AudioContext = function () { throw new Error('no audio device'); }");
  await click("#pomoGo");
  await tick(1200);
  assert.equal(await endSession(), "⏰ Séance Focus terminée. Bien joué.");
  const v = await shown();
  assert.deepEqual([v.time, v.line, v.pill], ["20:00", "3 session · prêt", null]);
});

test("in English the words stay English while the timer runs; the real timer ticks once a second; the page's own audio chimes", async () => {
  const en = await launch({ width: 1400, height: 900, store: { "qelm:lang": "en" } });
  try {
    await click("#outilsBtn", en);
    let v = await shown(en);
    assert.deepEqual([v.line, v.main, v.pill], ["0 sessions · ready", "▶ Start", null]);

    await click("#pomoGo", en);
    const started = Date.now();
    await until(async () => (await shown(en)).time === "19:58", "two ticks of the real timer", 6000);
    assert.ok(Date.now() - started >= 1500, "ticks come a second apart");
    v = await shown(en);
    assert.deepEqual([v.line, v.main, v.pill], ["0 sessions · running", "⏸ Pause", "🍅 19:58"]);
    await click("#pomoGo", en);
    v = await shown(en);
    assert.deepEqual([v.line, v.main, v.pill], ["0 sessions · paused", "▶ Resume", null]);
    const paused = v.time;
    await click('.pomo-presets [data-min="60"]', en);
    assert.deepEqual([(await shown(en)).line, (await shown(en)).main], ["0 sessions · ready", "▶ Start"]);

    await en.exec("tessaryn.focusClock()");
    await click('.pomo-presets [data-min="20"]', en);
    await click("#pomoGo", en);
    await tick(1200, en);
    // The page's own audio, watched on its way through.
    await en.exec(`const Real = window.AudioContext; window.__contexts = [];
      window.AudioContext = function () { const c = new Real(); window.__contexts.push(c); return c; };`);
    assert.equal(await endSession(en), "⏰ Focus session over. Well done.");
    await until(
      () => en.exec("return window.__contexts.length === 1 && window.__contexts[0].state === 'closed'"),
      "the chime's audio context opened and closed",
    );
    v = await shown(en);
    assert.deepEqual([v.time, v.line, v.main], ["20:00", "1 sessions · ready", "▶ Start"]);
    assert.notEqual(paused, "20:00");

    // Back to French: the painted words follow the switch.
    await click("#langBtn", en);
    v = await shown(en);
    assert.deepEqual([v.line, v.main], ["1 session · prêt", "▶ Démarrer"]);
  } finally {
    await en.quit();
    cleanup(en.profile);
  }
});
