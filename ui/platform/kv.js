// The workspace's key-value store. Reads are synchronous from the copy the
// host handed over before this script ran; every write is sent to the host
// at once, in order, and is acknowledged once committed on disk.
//
// The host hands over at once every small value, the index and the current
// project's cards; the rest (versions, the other projects) is read from the
// disk when asked for: `whenLoaded(key)` resolves once a key's value is here.
import { call, hostAvailable } from "./bridge.js";

const values = new Map(Array.isArray(globalThis.__tessarynStore) ? globalThis.__tessarynStore : []);
const later = Array.isArray(globalThis.__tessarynLater) ? globalThis.__tessarynLater : [];
delete globalThis.__tessarynStore;
delete globalThis.__tessarynLater;

const latestSeq = new Map(); // key -> sequence number of its newest write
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
const asked = new Set(); // keys waited for, read in the order asked

// Only the keys asked for are read: the rest stays on disk.
async function loadPending() {
  if (loading || !hostAvailable()) return;
  loading = true;
  for (;;) {
    const key = asked.values().next().value;
    if (key === undefined) break;
    asked.delete(key);
    const entry = pending.get(key);
    if (!entry) continue;
    if (await loadValue(key)) continue;
    if (!pending.has(key)) continue;
    // Not readable now: try again a little later, then tell the waiters.
    if (++entry.failures < 3) {
      await new Promise((r) => setTimeout(r, 200));
      asked.add(key);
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
  asked.add(key);
  const arrived = new Promise((resolve) => entry.waiters.push(resolve));
  loadPending();
  return arrived;
}

// True when `key`'s value (or its absence) is known here.
export function isLoaded(key) {
  key = mend(String(key));
  return !pending.has(key) && !unreadable.has(key);
}

// Resolves true once every one of `keys` is here (false if one could not be read).
export async function whenAllLoaded(keys) {
  const arrived = await Promise.all(keys.filter((key) => !isLoaded(key)).map(whenLoaded));
  return arrived.every(Boolean);
}

// --- Reads -----------------------------------------------------------------

function current(key) {
  return values.has(key) ? values.get(key) : null;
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
// chapter must not copy the whole chapter across to the host).
const SPLICE_FROM = 64 * 1024;
const CHUNK = 4096;

const isHigh = (c) => (c & 0xfc00) === 0xd800;
const isLow = (c) => (c & 0xfc00) === 0xdc00;

// Length of the common start of a and b.
function commonPrefix(a, b) {
  const max = Math.min(a.length, b.length);
  let i = 0;
  while (i + CHUNK <= max && a.slice(i, i + CHUNK) === b.slice(i, i + CHUNK)) i += CHUNK;
  while (i < max && a.charCodeAt(i) === b.charCodeAt(i)) i++;
  // Never split a surrogate pair.
  if (i > 0 && isHigh(a.charCodeAt(i - 1))) i--;
  return i;
}

// Length of the common end of a[from…] and b[from…].
function commonSuffix(a, b, from) {
  const max = Math.min(a.length - from, b.length - from);
  let i = 0;
  while (i + CHUNK <= max && a.slice(a.length - i - CHUNK, a.length - i) === b.slice(b.length - i - CHUNK, b.length - i))
    i += CHUNK;
  while (i < max && a.charCodeAt(a.length - 1 - i) === b.charCodeAt(b.length - 1 - i)) i++;
  if (i > 0 && isLow(a.charCodeAt(a.length - i))) i--;
  return i;
}

// The smallest splice that turns `before` into `after`: { at, remove, insert, length }.
function smallestSplice(before, after) {
  const head = commonPrefix(before, after);
  const tail = commonSuffix(before, after, head);
  return { at: head, remove: before.length - head - tail, insert: after.slice(head, after.length - tail), length: after.length };
}

// One write as it travels: { key, value } | { key, erase: true } | { key, at, remove, insert, length }.
function request(writes) {
  if (writes.length > 1) return call("store.batch", { ops: writes });
  const [w] = writes;
  if (w.erase) return call("store.remove", { key: w.key });
  if ("value" in w) return call("store.set", w);
  return call("store.splice", w);
}

// Sends writes that commit together; resolves true once committed.
function send(writes) {
  const mySeq = ++seq;
  for (const w of writes) latestSeq.set(w.key, mySeq);
  const newest = (key) => latestSeq.get(key) === mySeq;
  const done = request(writes).then((reply) => {
    inflight.delete(done);
    if (reply.resync) {
      // The host's value is not the one a splice was made for (it kept its
      // own): those values go whole, unless a newer write follows.
      const again = (Array.isArray(reply.keys) ? reply.keys : writes.map((w) => w.key)).filter(newest);
      return again.length ? send(again.map((key) => whole(key))) : false;
    }
    if (reply.ok) {
      failing = false;
      return true;
    }
    // Kept to be written again with the next write, unless a newer one replaced it.
    for (const w of writes) if (newest(w.key)) refused.set(w.key, current(w.key));
    if (!failing) {
      failing = true;
      onRefused(reply.error || { code: "unknown" });
    }
    return false;
  });
  inflight.add(done);
  return done;
}

const whole = (key) => (values.has(key) ? { key, value: current(key) } : { key, erase: true });

// What travels for a new value of `key`: the smallest splice when both the
// held value and the new one are long, else the value itself.
function plan(key, value) {
  const kept = mend(value);
  const before = values.has(key) ? current(key) : null;
  if (before !== null && before.length >= SPLICE_FROM && kept.length >= SPLICE_FROM)
    return { write: { key, ...smallestSplice(before, kept) }, kept };
  return { write: { key, value: kept }, kept };
}

// A value still on its way from the disk is never overwritten by one made
// without it (a project shown before its cards arrived would replace them).
const NOT_YET = { code: "projectStillLoading" };

// Writes several keys in one transaction: [key, value] pairs, value null
// for a removal. Resolves true once committed, false if refused (the values
// stay in memory and are sent again with the next write). With `overwrite`,
// the caller knows its values replace whatever the disk holds, read or not.
export function setMany(pairs, { overwrite = false } = {}) {
  const writes = [];
  for (const [rawKey, rawValue] of pairs) {
    const key = mend(String(rawKey));
    const value = rawValue === null ? null : String(rawValue);
    if (!overwrite && value !== null && (pending.has(key) || unreadable.has(key))) {
      if (!failing) {
        failing = true;
        onRefused(NOT_YET);
      }
      return Promise.resolve(false);
    }
  }
  for (const [rawKey, rawValue] of pairs) {
    const key = mend(String(rawKey));
    settle(key, true); // a removal here wins over a value still on its way
    // A value refused earlier goes whole: the host never took it.
    if (refused.delete(key) && rawValue !== null) values.delete(key);
    if (rawValue === null) {
      values.delete(key);
      writes.push({ key, erase: true });
    } else {
      const { write, kept } = plan(key, String(rawValue));
      values.set(key, kept);
      writes.push(write);
    }
  }
  if (!hostAvailable()) return Promise.resolve(!writes.length && !refused.size);
  // What was refused before goes again, in the same transaction.
  const mine = new Set(writes.map((w) => w.key));
  const all = [...takeRefused().filter((w) => !mine.has(w.key)), ...writes];
  if (!all.length) return Promise.resolve(true);
  return all.length <= BATCH_MOST ? send(all) : sendInTurn(all);
}

// A write of thousands of keys (a large project imported) goes in bounded
// batches, one after the other, so that neither side holds it all as one
// message. The callers put a project's order after the cards it names and
// its removals after the order, so a project is never stored half: before
// the order is committed the old one stands, after it the new one. A batch
// refused keeps the ones behind it in memory, as refused writes.
const BATCH_MOST = 2000;
function sendInTurn(all) {
  const from = seq;
  const batches = [];
  for (let at = 0; at < all.length; at += BATCH_MOST) batches.push(all.slice(at, at + BATCH_MOST));
  const chain = (async () => {
    if (!(await send(batches[0]))) return keepRefused(batches.slice(1), from);
    for (let k = 1; k < batches.length; k++) {
      // A key written again meanwhile has its newer value on its way already.
      const next = batches[k].filter((w) => !(latestSeq.get(w.key) > from)).map((w) => whole(w.key));
      if (next.length && !(await send(next))) return keepRefused(batches.slice(k + 1), from);
    }
    return true;
  })();
  return hold(chain);
}

function keepRefused(batches, from) {
  for (const batch of batches)
    for (const w of batch) if (!(latestSeq.get(w.key) > from)) refused.set(w.key, values.has(w.key) ? current(w.key) : null);
  return false;
}

function takeRefused() {
  const again = [...refused].map(([key, value]) => (value === null ? { key, erase: true } : { key, value }));
  refused.clear();
  return again;
}

function resendRefused() {
  const again = takeRefused();
  if (again.length) send(again);
}

// Resolves true once the value is committed, false if the host refused it
// (the value stays in memory and is sent again with the next write).
export function setItem(key, value) {
  return setMany([[key, String(value)]]);
}

export function removeItem(key) {
  return setMany([[key, null]]);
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
  resendRefused();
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
  globalThis.tessarynStore = { getItem, keys, setItem, setMany, removeItem, whenLoaded, flush };
