// The workspace's key-value store. Reads are synchronous from the copy the
// host handed over before this script ran; every write is sent to the host
// at once, in order, and is acknowledged once committed on disk.
//
// The host hands over at once every small value, the index and the current
// project; other long values (the other projects) arrive soon after start:
// `whenLoaded(key)` resolves once a key's value is here.
import { call, hostAvailable } from "./bridge.js";

const values = new Map(Array.isArray(globalThis.__tessarynStore) ? globalThis.__tessarynStore : []);
const later = Array.isArray(globalThis.__tessarynLater) ? globalThis.__tessarynLater : [];
delete globalThis.__tessarynStore;
delete globalThis.__tessarynLater;

const latestSeq = new Map(); // key -> sequence number of its newest write
const editTokens = new Map(); // key -> token of the writer's edit that gave its value
const refused = new Map(); // key -> value (null: removal) the host could not commit
const inflight = new Set();
let seq = 0;
let onRefused = () => {};
let failing = false;

// --- Text the host keeps exactly -------------------------------------------

// A lone surrogate cannot be stored: it becomes U+FFFD, on the host and in
// this copy alike.
const LONE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
const wellFormed = (s) => (s.isWellFormed ? s.isWellFormed() : !LONE.test(s));
const mend = (s) => (wellFormed(s) ? s : s.toWellFormed ? s.toWellFormed() : s.replace(new RegExp(LONE, "g"), "\uFFFD"));

// --- Values that arrive after start ----------------------------------------

const pending = new Map(); // key -> { waiters: [resolve], failures }
for (const key of later) if (!values.has(key)) pending.set(key, { waiters: [], failures: 0 });
let loading = false;

function settle(key, loaded) {
  unreadable.delete(key);
  const entry = pending.get(key);
  if (!entry) return;
  pending.delete(key);
  for (const resolve of entry.waiters) resolve(loaded);
}

// Reads one value, a run of pieces per message, so the page stays free
// between two messages. Gives up on the key if it changed meanwhile here.
async function loadValue(key) {
  let parts = [];
  let from = 0;
  let rev = null;
  for (;;) {
    const reply = await call("store.read", { key, from });
    if (!pending.has(key)) return true; // written here meanwhile: this copy wins
    if (!reply.ok) return false;
    if (reply.missing) {
      settle(key, true);
      return true;
    }
    if (rev !== null && reply.rev !== rev) {
      parts = [];
      from = 0;
      rev = null;
      continue;
    }
    rev = reply.rev;
    parts.push(reply.text);
    from = reply.next;
    if (reply.done) {
      values.set(key, parts.join(""));
      settle(key, true);
      return true;
    }
  }
}

const unreadable = new Set(); // keys the host could not read: tried again when asked for

async function loadPending() {
  if (loading || !hostAvailable()) return;
  loading = true;
  while (pending.size) {
    const [key, entry] = pending.entries().next().value;
    if (await loadValue(key)) continue;
    if (!pending.has(key)) continue;
    // Not readable now: try again a little later, then tell the waiters.
    if (++entry.failures < 3) {
      await new Promise((r) => setTimeout(r, 200));
      continue;
    }
    pending.delete(key);
    unreadable.add(key);
    for (const resolve of entry.waiters) resolve(false);
  }
  loading = false;
}

// Resolves true once `key`'s value is in this copy (at once when it already
// is, or when the key was never stored), false when the host could not read
// it. Ask for it before reading a value that may arrive after start: the
// key is then read next.
export function whenLoaded(key) {
  key = mend(String(key));
  if (unreadable.delete(key)) pending.set(key, { waiters: [], failures: 0 });
  const entry = pending.get(key);
  if (!entry) return Promise.resolve(true);
  // Map order is insertion order: this key goes first.
  const rest = [...pending].filter(([k]) => k !== key);
  pending.clear();
  pending.set(key, entry);
  for (const [k, e] of rest) pending.set(k, e);
  const arrived = new Promise((resolve) => entry.waiters.push(resolve));
  loadPending();
  return arrived;
}

// Starts once the page has drawn its first frame, so start-up never waits for it.
function startLoading() {
  if (!pending.size) return;
  requestAnimationFrame(() => setTimeout(loadPending, 0));
}
if (typeof document !== "undefined" && document.readyState !== "complete")
  addEventListener("load", startLoading, { once: true });
else startLoading();

// --- Reads -----------------------------------------------------------------

// A value is held as text, or as { length, text() } when the writer can
// build it on demand (a project, rewritten at every keystroke, is built
// only when read).
function current(key) {
  if (!values.has(key)) return null;
  const value = values.get(key);
  if (typeof value === "string") return value;
  const text = value.text();
  values.set(key, text);
  return text;
}

export function getItem(key) {
  return current(mend(String(key)));
}

export function keys() {
  return [...values.keys(), ...pending.keys(), ...unreadable];
}

// Called with the host's reason the first time a write is refused after a
// success (not on every keystroke of a failing streak).
export function setRefusalHandler(fn) {
  onRefused = fn;
}

// --- Writes ----------------------------------------------------------------

// Values this long travel as the part that changed (a keystroke in a long
// novel must not copy the whole project across to the host).
const SPLICE_FROM = 64 * 1024;
const CHUNK = 4096;

const isHigh = (c) => (c & 0xfc00) === 0xd800;
const isLow = (c) => (c & 0xfc00) === 0xdc00;

// Length of the common start of a[aFrom, aTo) and b[bFrom, bTo).
function commonPrefix(a, aFrom, aTo, b, bFrom, bTo) {
  const max = Math.min(aTo - aFrom, bTo - bFrom);
  let i = 0;
  while (i + CHUNK <= max && a.slice(aFrom + i, aFrom + i + CHUNK) === b.slice(bFrom + i, bFrom + i + CHUNK)) i += CHUNK;
  while (i < max && a.charCodeAt(aFrom + i) === b.charCodeAt(bFrom + i)) i++;
  // Never split a surrogate pair.
  if (i > 0 && isHigh(a.charCodeAt(aFrom + i - 1))) i--;
  return i;
}

// Length of the common end of a[aFrom, aTo) and b[bFrom, bTo).
function commonSuffix(a, aFrom, aTo, b, bFrom, bTo) {
  const max = Math.min(aTo - aFrom, bTo - bFrom);
  let i = 0;
  while (i + CHUNK <= max && a.slice(aTo - i - CHUNK, aTo - i) === b.slice(bTo - i - CHUNK, bTo - i)) i += CHUNK;
  while (i < max && a.charCodeAt(aTo - 1 - i) === b.charCodeAt(bTo - 1 - i)) i++;
  if (i > 0 && isLow(a.charCodeAt(aTo - i))) i--;
  return i;
}

// The smallest splice that replaces `removed`, found at `at`, with `insert`:
// { at, remove, insert }. Whole values are compared as a stretch at 0.
function smallestSplice(at, removed, insert) {
  const head = commonPrefix(removed, 0, removed.length, insert, 0, insert.length);
  const tail = commonSuffix(removed, head, removed.length, insert, head, insert.length);
  return { at: at + head, remove: removed.length - head - tail, insert: insert.slice(head, insert.length - tail) };
}

function request(key, value) {
  if (value === null) return call("store.remove", { key });
  if (typeof value === "string") return call("store.set", { key, value });
  return call("store.splice", { key, ...value });
}

function send(key, body) {
  const mySeq = ++seq;
  latestSeq.set(key, mySeq);
  const done = request(key, body).then((reply) => {
    inflight.delete(done);
    if (reply.resync) {
      // The host's value is not the one this splice was made for (it kept
      // its own): send the value whole, unless a newer write follows.
      return latestSeq.get(key) === mySeq ? send(key, current(key)) : false;
    }
    if (reply.ok) {
      failing = false;
      return true;
    }
    // Keep the change to write it again with the next write, unless a newer one replaced it.
    if (latestSeq.get(key) === mySeq) refused.set(key, current(key));
    if (!failing) {
      failing = true;
      onRefused(reply.error || { code: "unknown" });
    }
    return false;
  });
  inflight.add(done);
  return done;
}

// What travels for this write, and the value this copy keeps (the host's).
// `value` is text or { length, text() }.
function plan(key, value, edit) {
  const held = values.has(key);
  // The edit applies only if its base is what this key holds (same writer, same value).
  const hinted = Boolean(
    held &&
      edit &&
      edit.base !== null &&
      typeof edit.removed === "string" &&
      typeof edit.insert === "string" &&
      editTokens.get(key) === edit.base,
  );
  editTokens.delete(key);
  const long = held && values.get(key).length >= SPLICE_FROM && value.length >= SPLICE_FROM;
  if (hinted || long) {
    const whole = () => (typeof value === "string" ? value : value.text());
    const splice = hinted ? smallestSplice(edit.at, edit.removed, edit.insert) : smallestSplice(0, current(key), whole());
    let kept = value;
    if (!wellFormed(splice.insert)) {
      const previous = current(key);
      splice.insert = mend(splice.insert);
      kept = previous.slice(0, splice.at) + splice.insert + previous.slice(splice.at + splice.remove);
    } else if (edit && edit.token) {
      editTokens.set(key, edit.token);
    }
    return { body: { ...splice, length: kept.length }, kept };
  }
  const text = typeof value === "string" ? value : value.text();
  const kept = mend(text);
  if (kept === text && edit && edit.token) editTokens.set(key, edit.token);
  return { body: kept, kept };
}

// A value still on its way from the disk is never overwritten by one made
// without it (a project shown before its cards arrived would replace them).
const NOT_YET = { code: "projectStillLoading" };

function write(key, value, edit = null) {
  key = mend(String(key));
  if (value !== null && (pending.has(key) || unreadable.has(key))) {
    if (!failing) {
      failing = true;
      onRefused(NOT_YET);
    }
    return Promise.resolve(false);
  }
  settle(key, true); // a removal here wins over a value still on its way
  const wasRefused = refused.delete(key);
  let body = null;
  if (value === null) {
    values.delete(key);
    editTokens.delete(key);
  } else {
    // A value refused earlier goes whole: the host never took it.
    if (wasRefused) values.delete(key);
    ({ body, kept: value } = plan(key, value, edit));
    values.set(key, value);
  }
  if (!hostAvailable()) return Promise.resolve(false);
  for (const [k, v] of [...refused]) {
    refused.delete(k);
    send(k, v);
  }
  return send(key, body);
}

// Resolves true once the value is committed, false if the host refused it
// (the value stays in memory and is sent again with the next write).
// `value` is text, or { length, text() } to be built only if read.
// `edit` ({ base, token, at, removed, insert }) may say how `value` differs
// from the value written with token `base`: `insert` replaces `removed` at
// `at`. It is used only when that is the value held for the key.
export function setItem(key, value, edit = null) {
  const lazy = value !== null && typeof value === "object" && typeof value.text === "function";
  return write(key, lazy ? value : String(value), edit);
}

// The writer says that `text`, read for `key`, is the value its edit token
// `token` stands for: its next write on that token can then travel as a
// splice. Refused unless `text` is still what this copy holds, unwritten.
export function vouch(key, text, token) {
  key = mend(String(key));
  if (!token || editTokens.has(key) || refused.has(key) || values.get(key) !== text) return false;
  editTokens.set(key, token);
  return true;
}

export function removeItem(key) {
  return write(key, null);
}

// A write decided now and sent a little later (once a frame is shown):
// flush() waits for it as for one already sent.
export function hold(promise) {
  const held = Promise.resolve(promise)
    .catch(() => false)
    .finally(() => inflight.delete(held));
  inflight.add(held);
  return promise;
}

// Resolves once every write sent so far has been answered; refused writes
// get one more try first. The host awaits this before the window closes.
export async function flush() {
  for (const [k, v] of [...refused]) {
    refused.delete(k);
    send(k, v);
  }
  while (inflight.size) await Promise.all([...inflight]);
  return refused.size === 0;
}

// The writes the host refused and that are still waiting, as [key, value]
// pairs (value null for a removal).
export function pendingWrites() {
  return [...refused];
}

globalThis.__tessarynFlush = flush;

// For tests that check what the store holds as the page sees it (only when
// driven by WebDriver: an author's page exposes nothing).
if (globalThis.navigator?.webdriver === true)
  globalThis.tessarynStore = { getItem, keys, setItem, removeItem, whenLoaded, flush };
