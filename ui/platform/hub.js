// The page's event hub: the model announces what changed, the views listen.
// Listeners run at once, in the order they subscribed, so that an event
// redraws the regions in a fixed order (the timeline before the editor).
const listeners = new Map(); // event name -> array of functions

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

// A listener that throws does not keep the others from hearing the event.
export function emit(name, detail = {}) {
  const list = listeners.get(name);
  if (!list) return;
  for (const fn of [...list]) {
    try {
      fn(detail);
    } catch (e) {
      console.error(`${name}:`, e);
    }
  }
}
