// The page's side of the host bridge: one named operation, one reply.
// Nothing else in the page knows how messages reach the host.

const handler = () => globalThis.webkit?.messageHandlers?.tessaryn;

export function hostAvailable() {
  return Boolean(handler());
}

// Sends `fields` (any JSON values) with the operation name and resolves with
// the host's reply object; never rejects. A failed reply's `error` is
// { code, detail?, cause? }, which toolkit/error-texts.js words. The message travels as one JSON
// text, so what arrives is what was sent (U+0000 included; a lone surrogate
// arrives as U+FFFD).
export async function call(op, fields = {}) {
  const h = handler();
  if (!h) return { ok: false, error: { code: "hostAbsent" } };
  try {
    const text = await h.postMessage(JSON.stringify({ ...fields, op }));
    return JSON.parse(text);
  } catch (e) {
    return { ok: false, error: { code: "bridgeFailed", detail: String(e?.message || e) } };
  }
}
