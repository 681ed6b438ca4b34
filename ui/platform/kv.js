// The workspace's key-value store. Reads are synchronous from the copy the
// host handed over before this script ran; every write is sent to the host
// at once, in order, and is acknowledged once committed on disk.
import { call, hostAvailable } from "./bridge.js";

const values = new Map(Array.isArray(globalThis.__tessarynStore) ? globalThis.__tessarynStore : []);
delete globalThis.__tessarynStore;

const latestSeq = new Map(); // key -> sequence number of its newest write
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

function send(key, value) {
  const mySeq = ++seq;
  latestSeq.set(key, mySeq);
  const request =
    value === null ? call("store.remove", { key }) : call("store.set", { key, value });
  const done = request.then((reply) => {
    inflight.delete(done);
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

function write(key, value) {
  if (value === null) values.delete(key);
  else values.set(key, value);
  if (!hostAvailable()) return Promise.resolve(false);
  refused.delete(key);
  for (const [k, v] of [...refused]) {
    refused.delete(k);
    send(k, v);
  }
  return send(key, value);
}

// Resolves true once the value is committed, false if the host refused it
// (the value stays in memory and is sent again with the next write).
export function setItem(key, value) {
  return write(key, String(value));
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

globalThis.__tessarynFlush = flush;
