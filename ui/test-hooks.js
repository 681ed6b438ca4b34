// What end-to-end tests call in the page, as `tessaryn.*`. Installed only
// when the app is driven by WebDriver: an author's page exposes nothing.
import { ws } from "./model/state.js";
import { save } from "./model/storage.js";
import { ensureVersions } from "./model/card-store.js";
import { nwords, toText, valwords } from "./model/measures.js";
import { sectionsOf } from "./model/order.js";
import * as formatting from "./model/formatting.js";
import { flash } from "./toolkit/flash.js";
import { alertT, confirmT, uiPrompt } from "./toolkit/dialogs.js";
import { LANG, applyLang, setLang, tr } from "./toolkit/i18n.js";
import { NOTES, notesKey } from "./model/notes.js";
import { pomo, setTickSource } from "./model/focus-timer.js";
import { takeListenerFaults } from "./platform/hub.js";
import { isAwake, setRestAfter } from "./platform/presence.js";

export const automated = () => globalThis.navigator?.webdriver === true;

// The focus timer's ticks, given by hand: `manualClock()` puts it in place of
// the one-second timer; `.tick(n)` runs n ticks; `.timers()` counts the live ones.
function manualClock() {
  const live = new Set();
  const clock = {
    start: (fn) => {
      const handle = { fn };
      live.add(handle);
      return handle;
    },
    stop: (handle) => live.delete(handle),
    tick: (n = 1) => {
      for (let k = 0; k < n; k++) for (const h of [...live]) h.fn();
    },
    timers: () => live.size,
  };
  setTickSource(clock);
  globalThis.tessaryn.clock = clock;
  return clock.timers();
}

// `views`: the functions of the mounted regions that tests call directly.
export function installTestHooks(views) {
  if (!automated()) return;
  globalThis.tessaryn = {
    ws,
    save,
    takeListenerFaults,
    ensureVersions,
    toText,
    nwords,
    valwords,
    sectionsOf: () => sectionsOf(ws.beats),
    flash,
    alertT,
    confirmT,
    uiPrompt,
    tr,
    setLang,
    applyLang,
    lang: () => LANG,
    notes: () => JSON.parse(JSON.stringify(NOTES)),
    notesKey,
    focus: () => ({ ...pomo, pomoInt: pomo.pomoInt !== null }),
    focusClock: manualClock,
    presence: { isAwake, setRestAfter },
    formatting,
    ...views,
  };
}
