// A project as the store holds it: the order of its card ids, each card
// without its versions (with its word count, which the snapshots' listing
// reads), and each card's versions. A save writes what changed since the
// last one: a keystroke its card, a move the order, a new or deleted card
// the order and the card, together in one transaction.
// A card's versions are read from the store the first time something reads
// them: call ensureVersions() before, for anything that may read them.
import * as kv from "../platform/kv.js";
import { KEY, VERSION_COUNT_MEMBER, WORDS_MEMBER, cardKey, oldProjectKey, orderKey, versionsKey } from "../platform/keys.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { nwords } from "./measures.js";
import { versionsInMarkup } from "./text-form.js";

// card -> { file, id, hist, count }: where it is stored, the versions list
// last written (null while they are unread) and how many it holds. What
// each key holds is the store's copy: it is compared with, never copied.
const written = new WeakMap();
// file -> the order's text last written or read
const orders = new Map();
// Projects read from an older version's value: it goes once they are written.
const fromOld = new Set();

const parsed = (text) => {
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
};
const isRecord = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
const idText = (id) => String(id);

// --- Versions read when first read ----------------------------------------

function settle(card, hist) {
  // Redefining keeps the member's place, which decides the card's JSON.
  Object.defineProperty(card, "hist", { value: hist, writable: true, enumerable: true, configurable: true });
}

function readVersions(file, id) {
  const text = kv.getItem(versionsKey(file, id));
  if (text === null) return { hist: [], stored: null };
  const stored = parsed(text);
  // Those stored plain are converted here, and written converted at the next save.
  if (Array.isArray(stored)) return { hist: versionsInMarkup(stored), stored };
  emit(EV.NOTICE, { message: "⚠ les versions d'une cartouche étaient illisibles" });
  return { hist: [], stored: null };
}

function leaveUnread(card, file, id) {
  Object.defineProperty(card, "hist", {
    enumerable: true,
    configurable: true,
    get() {
      // Not here yet (ensureVersions was not awaited): read as none, and
      // never written back as none.
      if (!kv.isLoaded(versionsKey(file, id))) return [];
      const { hist, stored } = readVersions(file, id);
      const memo = written.get(card);
      if (memo && memo.file === file && memo.id === id) memo.hist = stored === null ? null : stored.slice();
      settle(card, hist);
      return hist;
    },
    set(value) {
      settle(card, value);
    },
  });
}

const unreadIn = (card) => {
  const d = Object.getOwnPropertyDescriptor(card, "hist");
  return Boolean(d && d.get);
};

// How many versions a card has, without reading them (null: unknown).
export function storedVersionCount(card) {
  const memo = written.get(card);
  return memo && unreadIn(card) ? (memo.count ?? null) : null;
}

function unreadKeys(cards) {
  const keys = [];
  for (const card of cards) {
    const memo = written.get(card);
    if (memo && unreadIn(card) && !kv.isLoaded(versionsKey(memo.file, memo.id))) keys.push(versionsKey(memo.file, memo.id));
  }
  return keys;
}

// True when the versions of `cards` can be read now.
export const versionsHere = (cards) => unreadKeys(cards).length === 0;

// Resolves true once the versions of `cards` can be read (false when the
// disk could not give them).
export function ensureVersions(cards) {
  return kv.whenAllLoaded(unreadKeys(cards));
}

// --- Reading ---------------------------------------------------------------

// The keys a project's cards are read from, beyond its order.
export function cardKeysOf(file) {
  const order = parsed(kv.getItem(orderKey(file)));
  return Array.isArray(order) ? order.map((id) => cardKey(file, idText(id))) : [];
}

// Resolves true once the project's order, cards (and an older value, if
// any) are here.
export async function projectHere(file) {
  if (!(await kv.whenAllLoaded([orderKey(file), oldProjectKey(file)]))) return false;
  return kv.whenAllLoaded(cardKeysOf(file));
}

// The project's cards, made records by `normCard`, or null when nothing is
// stored for it. A project an older version stored whole is read from that
// value, and written as its cards at the next save.
export function readProject(file, normCard) {
  const order = parsed(kv.getItem(orderKey(file)));
  if (!Array.isArray(order)) {
    const old = parsed(kv.getItem(oldProjectKey(file)));
    if (!Array.isArray(old)) return null;
    fromOld.add(file);
    return old.map(normCard);
  }
  const cards = [];
  for (const raw of order) {
    const id = idText(raw);
    const text = kv.getItem(cardKey(file, id));
    const stored = parsed(text);
    if (!isRecord(stored)) continue;
    const count = Number.isInteger(stored[VERSION_COUNT_MEMBER]) ? stored[VERSION_COUNT_MEMBER] : null;
    const counted = Number.isInteger(stored[WORDS_MEMBER]);
    delete stored[WORDS_MEMBER];
    delete stored[VERSION_COUNT_MEMBER];
    const card = normCard(stored);
    // The id names the keys: it stays the one stored.
    card.id = raw;
    // A card read otherwise than the page writes it (stored by an older
    // version, plain text) is written at the next save, edited or not.
    const noVersions = kv.isLoaded(versionsKey(file, id)) && kv.getItem(versionsKey(file, id)) === null;
    const dirty = noVersions || JSON.stringify(members(card)) !== text.replace(COUNTS, "}");
    written.set(card, { file, id, hist: null, count, counted, dirty });
    // None stored: there is nothing to read (the page holds none, and writes that).
    if (!noVersions) leaveUnread(card, file, id);
    cards.push(card);
  }
  orders.set(file, JSON.stringify(order));
  return cards;
}

// --- Writing ---------------------------------------------------------------

// The card as stored: its members but the versions, then its word count and
// how many versions it has (read without reading them).
function members(card) {
  const head = {};
  for (const name of Object.keys(card)) if (name !== "hist") head[name] = card[name];
  return head;
}

// The counts at the end of a stored card: ,"w":12,"n":3}
const COUNTS = new RegExp(`(,?"${WORDS_MEMBER}":\\d+)?(,?"${VERSION_COUNT_MEMBER}":\\d+)?\\}$`);

function headOf(card, count) {
  const head = members(card);
  head[WORDS_MEMBER] = nwords(card.full);
  if (count !== null) head[VERSION_COUNT_MEMBER] = count;
  return JSON.stringify(head);
}

const sameList = (a, b) => a.length === b.length && a.every((entry, k) => entry === b[k]);

// The writes that bring the stored project `file` to `cards`. `edited`: the
// cards changed since the last save when the caller knows them (the others
// are then not compared), or null.
export function projectWrites(file, cards, edited = null) {
  const known = edited === null || edited === undefined ? null : new Set(Array.isArray(edited) ? edited : [edited]);
  const writes = [];
  const ids = [];
  const seen = new Set();
  for (const card of cards) {
    let id = idText(card.id);
    // Two cards under one id would share their keys: the second gets its own.
    if (card.id === undefined || card.id === null || card.id === "" || seen.has(id)) {
      card.id = "c_" + (globalThis.crypto?.randomUUID?.() ?? Date.now().toString(36) + Math.random().toString(36).slice(2));
      id = card.id;
    }
    seen.add(id);
    ids.push(card.id);
    let memo = written.get(card);
    const ours = memo && memo.file === file && memo.id === id;
    if (ours && known && !known.has(card) && !memo.dirty) continue;
    if (ours) memo.dirty = false;
    // Versions here already are read (those stored plain are then written converted).
    const unread = ours && unreadIn(card) && !kv.isLoaded(versionsKey(file, id));
    if (!ours) {
      if (unreadIn(card)) void card.hist; // a card carried from another project brings its versions
      memo = { file, id, hist: null, count: null, counted: true };
      written.set(card, memo);
    }
    const hist = unread ? null : card.hist;
    const count = unread ? memo.count : Array.isArray(hist) ? hist.length : null;
    const head = headOf(card, count);
    if (head !== kv.getItem(cardKey(file, id))) writes.push([cardKey(file, id), head]);
    memo.counted = true;
    memo.count = count;
    if (unread || hist === undefined) continue;
    if (Array.isArray(hist) && memo.hist && sameList(hist, memo.hist)) continue;
    const text = JSON.stringify(hist) ?? "null";
    if (text !== kv.getItem(versionsKey(file, id))) writes.push([versionsKey(file, id), text]);
    memo.hist = Array.isArray(hist) ? hist.slice() : null;
  }
  const order = JSON.stringify(ids);
  const previous = orders.get(file) ?? kv.getItem(orderKey(file));
  if (order !== previous) {
    writes.push([orderKey(file), order]);
    const kept = new Set(ids.map(idText));
    const before = parsed(previous);
    for (const gone of Array.isArray(before) ? before : []) {
      if (kept.has(idText(gone))) continue;
      writes.push([cardKey(file, idText(gone)), null], [versionsKey(file, idText(gone)), null]);
    }
    orders.set(file, order);
  }
  // Read from an older version's value: that value goes with this write.
  if (fromOld.delete(file)) writes.push([oldProjectKey(file), null]);
  return writes;
}

// Resolves true once the project's changes are committed (at once when none).
export function saveProject(file, cards, edited = null) {
  return kv.setMany(projectWrites(file, cards, edited), { overwrite: true });
}

// A stored card's text with its word count added before its version count
// (where the host reads them), the rest left exactly as stored.
function withWords(text, words) {
  const tail = new RegExp(`(,?"${VERSION_COUNT_MEMBER}":\\d+)?\\}$`).exec(text);
  const at = tail ? tail.index : text.length - 1;
  const member = (at > 1 ? "," : "") + JSON.stringify(WORDS_MEMBER) + ":" + words;
  return text.slice(0, at) + member + (tail?.[1] ? "," + tail[1].replace(/^,/, "") : "") + "}";
}

// The writes that store the word count of the cards read without one (a
// project an older version stored): the snapshots' listing reads it.
export function missingCounts(file, cards) {
  const writes = [];
  for (const card of cards) {
    const memo = written.get(card);
    if (!memo || memo.file !== file || memo.counted) continue;
    memo.counted = true;
    const key = cardKey(file, memo.id);
    const text = kv.getItem(key);
    if (text !== null && text.startsWith("{") && !COUNTS.exec(text)?.[1]) writes.push([key, withWords(text, nwords(card.full))]);
  }
  return writes;
}

// Counts the projects stored without counts, one at a time (the current one
// from its cards shown), each with its note cleared in the same transaction.
// `readCards(file)` gives a project's cards.
export async function storeMissingCounts(current, readCards) {
  for (;;) {
    const list = parsed(kv.getItem(KEY.uncounted));
    if (!Array.isArray(list) || !list.length) return true;
    const [file] = list;
    const cards = (await projectHere(file)) ? (file === current.file ? current.cards : readCards(file)) : null;
    const writes = cards ? missingCounts(file, cards) : [];
    const rest = list.filter((f) => f !== file);
    writes.push([KEY.uncounted, rest.length ? JSON.stringify(rest) : null]);
    if (!(await kv.setMany(writes, { overwrite: true }))) return false;
  }
}

// Removes a stored project's cards, in one transaction.
export function removeProject(file) {
  const writes = [[orderKey(file), null]];
  if (kv.getItem(oldProjectKey(file)) !== null) writes.push([oldProjectKey(file), null]);
  const order = parsed(orders.get(file) ?? kv.getItem(orderKey(file)));
  for (const id of Array.isArray(order) ? order : [])
    writes.push([cardKey(file, idText(id)), null], [versionsKey(file, idText(id)), null]);
  orders.delete(file);
  return kv.setMany(writes, { overwrite: true });
}

// The project's cards as a project file holds them (each with its
// versions), read from the store; null when nothing is stored for it.
export async function projectJson(file, normCard) {
  if (!(await projectHere(file))) return null;
  const cards = readProject(file, normCard);
  if (cards === null) return null;
  if (!(await ensureVersions(cards))) return null;
  return JSON.stringify(cards);
}
