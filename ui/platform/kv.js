// The workspace's key-value store. Reads are synchronous from the copy the
// host handed over before this script ran; every write is sent to the host
// at once, in order, and is acknowledged once committed on disk.
import { call, hostAvailable } from "./bridge.js";

const values = new Map(Array.isArray(globalThis.__tessarynStore) ? globalThis.__tessarynStore : []);
delete globalThis.__tessarynStore;

const latestSeq = new Map(); // key -> sequence number of its newest write
const editTokens = new Map(); // key -> token of the writer's edit that gave its value
const refused = new Map(); // key -> value (null: removal) the host could not commit
const inflight = new Set();
let seq = 0;
let onRefused = () => {};
let failing = false;

export function getItem(key) {
  return values.has(key) ? values.get(key) : null;
}

export function keys() {
  return [...values.keys()];
}

// Called with the host's reason the first time a write is refused after a
// success (not on every keystroke of a failing streak).
export function setRefusalHandler(fn) {
  onRefused = fn;
}

// Values this long travel as the part that changed (a keystroke in a long
// novel must not copy the whole project across to the host).
const SPLICE_FROM = 64 * 1024;
const CHUNK = 4096;

function commonPrefix(a, b) {
  const max = Math.min(a.length, b.length);
  let i = 0;
  while (i + CHUNK <= max && a.slice(i, i + CHUNK) === b.slice(i, i + CHUNK)) i += CHUNK;
  while (i < max && a.charCodeAt(i) === b.charCodeAt(i)) i++;
  // Never split a surrogate pair.
  if (i > 0 && (a.charCodeAt(i - 1) & 0xfc00) === 0xd800) i--;
  return i;
}

function commonSuffix(a, b, prefix) {
  const max = Math.min(a.length, b.length) - prefix;
  let i = 0;
  while (i + CHUNK <= max && a.slice(a.length - i - CHUNK, a.length - i) === b.slice(b.length - i - CHUNK, b.length - i))
    i += CHUNK;
  while (i < max && a.charCodeAt(a.length - 1 - i) === b.charCodeAt(b.length - 1 - i)) i++;
  if (i > 0 && (a.charCodeAt(a.length - i) & 0xfc00) === 0xdc00) i--;
  return i;
}

function request(key, value, previous, edit, editsHeldValue) {
  if (value === null) return call("store.remove", { key });
  // A writer that knows what it changed saves the comparison of two long texts.
  if (editsHeldValue && edit.insert !== null) {
    return call("store.splice", { key, at: edit.at, remove: edit.remove, insert: edit.insert, length: value.length });
  }
  if (typeof previous === "string" && previous.length >= SPLICE_FROM && value.length >= SPLICE_FROM) {
    const at = commonPrefix(previous, value);
    const tail = commonSuffix(previous, value, at);
    return call("store.splice", {
      key,
      at,
      remove: previous.length - at - tail,
      insert: value.slice(at, value.length - tail),
      length: value.length,
    });
  }
  return call("store.set", { key, value });
}

function send(key, value, previous = null, edit = null) {
  const mySeq = ++seq;
  latestSeq.set(key, mySeq);
  // The edit applies only if its base is what this key holds (same writer, same value).
  const editsHeldValue = Boolean(edit && edit.base !== null && editTokens.get(key) === edit.base);
  if (edit && edit.token) editTokens.set(key, edit.token);
  else editTokens.delete(key);
  const done = request(key, value, previous, edit, editsHeldValue).then((reply) => {
    inflight.delete(done);
    if (reply.resync) {
      // The host lost track of this value: send it whole, unless a newer write follows.
      return latestSeq.get(key) === mySeq ? send(key, values.has(key) ? values.get(key) : null) : false;
    }
    if (reply.ok) {
      failing = false;
      return true;
    }
    // Keep the change to write it again with the next write, unless a newer one replaced it.
    if (latestSeq.get(key) === mySeq) refused.set(key, value);
    if (!failing) {
      failing = true;
      onRefused(reply.error || "erreur inconnue");
    }
    return false;
  });
  inflight.add(done);
  return done;
}

function write(key, value, edit = null) {
  const previous = values.has(key) ? values.get(key) : null;
  if (value === null) values.delete(key);
  else values.set(key, value);
  if (!hostAvailable()) return Promise.resolve(false);
  // A value refused earlier goes whole: the host never took it.
  const wasRefused = refused.delete(key);
  for (const [k, v] of [...refused]) {
    refused.delete(k);
    send(k, v);
  }
  return send(key, value, wasRefused ? null : previous, wasRefused ? null : edit);
}

// Resolves true once the value is committed, false if the host refused it
// (the value stays in memory and is sent again with the next write).
// `edit` ({ base, at, remove, insert }) may say how `value` differs from
// `base`; it is used only when `base` is the value held for the key.
export function setItem(key, value, edit = null) {
  return write(key, String(value), edit);
}

export function removeItem(key) {
  return write(key, null);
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
