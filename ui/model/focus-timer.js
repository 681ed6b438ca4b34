// The focus timer: a countdown in whole seconds, ticking once a second while
// it runs. Nothing of it is stored; it starts afresh with the interface.
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";

// Dash length of the ring's arc (a circle of radius 86).
export const FR_C = 540;
export const POMO_PRESETS = [20, 60, 120];

export const pomo = {
  pomoLen: 20, // minutes of a focus session
  pomoT: 20 * 60, // seconds left
  pomoRun: false,
  pomoN: 0, // focus sessions completed since start
  pomoInt: null, // the running one-second timer
};

// The one-second timer; tests put a clock of their own in its place.
const intervalClock = {
  start: (fn) => setInterval(fn, 1000),
  stop: (handle) => clearInterval(handle),
};
let clock = intervalClock;

const changed = () => emit(EV.FOCUS_CHANGED);
const fullTime = () => pomo.pomoLen * 60;

// 20:00, 07:05, 120:00.
export function pomoFmt(s) {
  const n = Math.max(0, Math.floor(Number(s) || 0));
  return String(Math.floor(n / 60)).padStart(2, "0") + ":" + String(n % 60).padStart(2, "0");
}

// Everything the pane and the pill show for a state, in French.
export function pomoView(state = pomo) {
  const full = state.pomoLen * 60;
  const f = Math.min(1, Math.max(0, full > 0 ? state.pomoT / full : 0));
  const started = state.pomoT < full;
  return {
    time: pomoFmt(state.pomoT),
    len: state.pomoLen + " MIN",
    offset: (FR_C * (1 - f)).toFixed(1),
    count: String(state.pomoN),
    word: state.pomoRun ? "en cours" : started ? "en pause" : "prêt",
    main: state.pomoRun ? "⏸ Pause" : started ? "▶ Reprendre" : "▶ Démarrer",
    pill: state.pomoRun,
  };
}

function stopTimer() {
  if (pomo.pomoInt !== null) clock.stop(pomo.pomoInt);
  pomo.pomoInt = null;
}

function tick() {
  if (!pomo.pomoRun) return;
  if (pomo.pomoT > 0) {
    pomo.pomoT -= 1;
    changed();
    return;
  }
  // One tick after 00:00: the session is over.
  pomo.pomoN += 1;
  pomo.pomoRun = false;
  stopTimer();
  pomo.pomoT = fullTime();
  changed();
  emit(EV.FOCUS_ENDED);
}

// A running countdown keeps its remaining time; a paused one is dropped.
export function pomoSet(minutes) {
  const m = Number(minutes);
  if (!Number.isInteger(m) || m <= 0) return;
  pomo.pomoLen = m;
  if (!pomo.pomoRun) pomo.pomoT = fullTime();
  changed();
}

export function pomoToggle() {
  pomo.pomoRun = !pomo.pomoRun;
  stopTimer();
  if (pomo.pomoRun) pomo.pomoInt = clock.start(tick);
  changed();
}

// The completed count stays.
export function pomoReset() {
  stopTimer();
  pomo.pomoRun = false;
  pomo.pomoT = fullTime();
  changed();
}

// `source`: { start(fn) -> handle, stop(handle) }, or nothing for the
// one-second timer. A running countdown moves over to the new source.
export function setTickSource(source) {
  const running = pomo.pomoInt !== null;
  stopTimer();
  clock = source || intervalClock;
  if (running) pomo.pomoInt = clock.start(tick);
}
