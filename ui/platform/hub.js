// The page's event hub: the model announces what changed, the views listen.
// Listeners run at once, in the order they subscribed, so that an event
// redraws the regions in a fixed order (the timeline before the editor).
const listeners = new Map(); // event name -> array of functions

// Listener failures of this session, newest last (bounded): a test driving
// the page reads them and fails, so a broken view never fails silently.
const faults = [];
const MAX_FAULTS = 50;

export function on(name, fn) {
  if (!listeners.has(name)) listeners.set(name, []);
  listeners.get(name).push(fn);
  return () => off(name, fn);
}

export function off(name, fn) {
  const list = listeners.get(name);
  if (!list) return;
  const at = list.indexOf(fn);
  if (at >= 0) list.splice(at, 1);
}

// A listener that throws does not keep the others from hearing the event;
// its failure is logged with the event's name and kept for listenerFaults().
export function emit(name, detail = {}) {
  const list = listeners.get(name);
  if (!list) return;
  for (const fn of [...list]) {
    try {
      fn(detail);
    } catch (e) {
      console.error(`listener of "${name}" failed:`, e);
      if (faults.length >= MAX_FAULTS) faults.shift();
      faults.push({ event: name, message: String(e?.stack || e?.message || e) });
    }
  }
}

// Takes the failures kept since the last call.
export function takeListenerFaults() {
  return faults.splice(0, faults.length);
}
