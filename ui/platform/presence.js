// Whether the author can be looking: the window on the screen and not left
// for another one for a while. What only moves to be watched (the
// visualisers, the title's marquee) rests while the window is away, and
// takes up again as it comes back. The host tells the window's own state
// (minimised, keyboard elsewhere), which the page does not always see.
import { emit } from "./hub.js";
import { EV } from "./events.js";

// The keyboard elsewhere this long: the author is working in another window.
let restAfterMs = 30000;
// For the tests, which cannot wait that long.
export const setRestAfter = (ms) => (restAfterMs = ms);

const state = { shown: true, hostShown: true, focused: true, away: false };
let restTimer = null;
let awake = true;

function update() {
  const next = state.shown && state.hostShown && !state.away;
  if (next === awake) return;
  awake = next;
  document.body?.classList.toggle("asleep", !awake);
  emit(EV.PRESENCE_CHANGED, { awake });
}

function setFocused(focused) {
  if (focused === state.focused) return;
  state.focused = focused;
  clearTimeout(restTimer);
  restTimer = null;
  if (focused) state.away = false;
  else
    restTimer = setTimeout(() => {
      restTimer = null;
      state.away = true;
      update();
    }, restAfterMs);
  update();
}

export const isAwake = () => awake;

export function watchPresence() {
  const visible = () => {
    state.shown = document.visibilityState !== "hidden";
    update();
  };
  document.addEventListener("visibilitychange", visible);
  visible();
  addEventListener("tessaryn:window", (e) => {
    const { shown, active } = e.detail || {};
    state.hostShown = shown !== false;
    setFocused(active !== false);
    update();
  });
}
