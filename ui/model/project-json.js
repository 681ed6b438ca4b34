// The stored form of a project, JSON.stringify(cards), built from each
// card's JSON kept since the last save: typing changes one card, and the
// other cards (with their versions, most of the project) are not written
// out again. A card is re-serialised whenever any of its keys, values or
// version entries differs from last time.
// `histAt` is where the versions' JSON lies in `json`: the memo keeps one
// copy of a card's text, the versions' part read back as a slice of it.
import { unreadVersions } from "./unread-versions.js";

const memo = new WeakMap(); // card object -> { sig, hist, json, histAt, head, tail, prev }

const isPrimitive = (v) => v === null || (typeof v !== "object" && typeof v !== "function");
const isPlain = (o) =>
  o !== null && typeof o === "object" && !Array.isArray(o) && Object.getPrototypeOf(o) === Object.prototype && !("toJSON" in o);

// Everything that decides a card's JSON, flattened, or null when the card
// holds something that could change unseen (a nested object, a function).
// `hist` gives where the versions' part of it lies: [from, to), or null.
// Versions still unread stand as their stored stretch (reading them here
// would parse them all), which `unread` gives.
function signature(card) {
  const sig = [];
  let hist = null;
  const unread = unreadVersions(card);
  for (const key of Object.keys(card)) {
    if (key === "hist" && unread) {
      sig.push(key);
      hist = [sig.length, sig.length + 1];
      sig.push(unread);
      continue;
    }
    const value = card[key];
    sig.push(key);
    if (isPrimitive(value)) {
      sig.push(value);
      continue;
    }
    if (key !== "hist" || !Array.isArray(value)) return null;
    const from = sig.length;
    sig.push(value.length);
    for (let k = 0; k < value.length; k++) {
      const entry = value[k];
      if (!isPlain(entry)) return null;
      for (const name of Object.keys(entry)) {
        if (!isPrimitive(entry[name])) return null;
        sig.push(name, entry[name]);
      }
      sig.push(k); // closes the entry: its keys cannot run into the next one
    }
    hist = [from, sig.length];
  }
  return { sig, hist, unread };
}

const same = (a, b) => a.length === b.length && a.every((v, k) => Object.is(v, b[k]));

function sameStretch(a, [aFrom, aTo], b, [bFrom, bTo]) {
  if (aTo - aFrom !== bTo - bFrom) return false;
  for (let k = 0; k < aTo - aFrom; k++) if (!Object.is(a[aFrom + k], b[bFrom + k])) return false;
  return true;
}

// A text whose JSON its writer already has: an editor keeps its text's JSON
// spliced part by part as it types, which spares writing it out again, and
// says which stretch of the JSON it gave before changed
// ({ base, at, removed, insert }), so that the write is that stretch.
let known = null; // { text, json, edit }
export function knowJSON(text, json, edit = null) {
  known = typeof text === "string" && typeof json === "string" ? { text, json, edit } : null;
}
const jsonOf = (value) => (known !== null && value === known.text ? known.json : JSON.stringify(value));

// The stretch of a card's head that the known edit changed, when the rest
// of the head is as it was: { at, removed, insert } (`at` from the head's start).
function knownStretch(prev, entry) {
  const edit = known?.edit;
  if (!edit || entry.textJSON !== known.json || prev.textJSON !== edit.base) return null;
  // Compared as the members around the text, not as slices of the heads
  // (slicing a head would copy the whole text).
  if (prev.textBefore !== entry.textBefore || prev.textAfter !== entry.textAfter) return null;
  return { at: entry.textBefore.length + edit.at, removed: edit.removed, insert: edit.insert };
}

// JSON.stringify of a card whose members are all primitive, member by member.
function membersJSON(card) {
  let out = "{";
  for (const key of Object.keys(card)) {
    const value = jsonOf(card[key]);
    if (value === undefined) continue;
    out += (out.length > 1 ? "," : "") + JSON.stringify(key) + ":" + value;
  }
  return out + "}";
}

// A card's JSON with its versions' JSON given, and where that lies in it:
// the versions are most of a card, and typing in its text leaves them as
// they were. What comes before and after them is kept apart too (`head`,
// `tail`), so that a keystroke is compared without the versions.
function composeJSON(card, histJSON) {
  let head = "{";
  let tail = "";
  let histAt = null;
  let textBefore = null; // the head before a known text's JSON, and after it
  let textAfter = "";
  for (const key of Object.keys(card)) {
    const value = key === "hist" ? histJSON : jsonOf(card[key]);
    if (value === undefined) continue;
    const member = (head.length > 1 ? "," : "") + JSON.stringify(key) + ":";
    if (histAt) {
      tail += member + value;
    } else if (key === "hist") {
      head += member;
      histAt = [head.length, head.length + value.length];
    } else if (known !== null && textBefore === null && value === known.json) {
      head += member;
      textBefore = head;
      head += value;
    } else {
      head += member + value;
      if (textBefore !== null) textAfter += member + value;
    }
  }
  tail += "}";
  if (!histAt) return { json: head + tail, histAt, head: null, tail: null };
  const textJSON = textBefore === null ? null : known.json;
  return { json: head + histJSON + tail, histAt, head, tail, textJSON, textBefore, textAfter };
}

function cardJSON(card) {
  if (!isPlain(card)) return JSON.stringify(card) ?? "null";
  const shape = signature(card);
  if (!shape) return JSON.stringify(card);
  const { sig, hist, unread } = shape;
  const seen = memo.get(card);
  if (seen && same(seen.sig, sig)) return seen.json;
  const entry = { sig, hist, json: null, histAt: null, head: null, tail: null, prev: null };
  if (hist) {
    const kept = seen && seen.histAt && sameStretch(seen.sig, seen.hist, sig, hist);
    const histJSON = kept
      ? seen.json.slice(seen.histAt[0], seen.histAt[1])
      : unread?.canonical
        ? unread.text.slice(unread.from, unread.to)
        : JSON.stringify(card.hist);
    Object.assign(entry, composeJSON(card, histJSON));
    // The entry this one differs from only before or after the versions.
    if (kept && seen.head !== null) entry.prev = seen;
  } else {
    entry.json = membersJSON(card);
  }
  memo.set(card, entry);
  return entry.json;
}

// Segment i of the output is "[" or "," followed by card i's JSON; the
// output is the segments followed by "]". The last output of each list is
// kept with its segment offsets, so that the next one can say which
// segments it replaced without comparing the whole text.
const lastOutput = new WeakMap(); // card list -> { parts, offsets, records (the cards they were written from) }

function assemble(parts, from, to) {
  let out = "";
  for (let i = from; i < to; i++) out += (i === 0 ? "[" : ",") + parts[i];
  return out;
}

function offsetsOf(parts) {
  const offsets = new Array(parts.length + 1);
  let at = 0;
  for (let i = 0; i < parts.length; i++) {
    offsets[i] = at;
    at += 1 + parts[i].length;
  }
  offsets[parts.length] = at;
  return offsets;
}

// A card's previous entry serves the value that follows it only: it is not
// kept beyond it (its JSON may be a whole copy of the card).
function forgetPrevious(cards, from, to) {
  for (let i = from; i < to; i++) {
    const entry = memo.get(cards[i]);
    if (entry) entry.prev = null;
  }
}

// Stored values that are never built unless read: a keystroke changes one
// card, and joining every card's JSON again would copy the whole project.
// `text()` builds the value at each call (whoever reads it keeps it);
// `length` is known without it.
function lazyText(length, build) {
  return { length, text: build };
}

const plainValue = (json) => ({ ...lazyText(json.length, () => json), edit: null });

// The stored form of `cards` as { length, text(), edit }. `edit` says what
// changed relative to the previous value of the same list:
// { base, token, at, remove, removed, insert } (UTF-16 offsets; `removed` is
// the stretch the insert replaces), where `base` and `token` are objects
// standing for the previous and the new value (comparing two long strings
// would cost a copy of both); `insert` and `removed` are null when there is
// no previous value.
// A list JSON.stringify writes as its items, one by one.
const isPlainList = (cards) => Array.isArray(cards) && Object.getPrototypeOf(cards) === Array.prototype && !("toJSON" in cards);

// The segments of `cards` when only the records in `edited` may have
// changed since they were last written (the others, wherever they now stand,
// being as they were): the other cards are not looked at again (on a large
// project, comparing every card is what a keystroke or a move would cost).
// Null when the list has no previous value.
function partsAfterEdit(cards, edited, last) {
  if (!last) return null;
  const changed = new Set(edited);
  const parts = new Array(cards.length);
  const { records } = last;
  for (let i = 0; i < cards.length; i++) {
    const card = cards[i];
    if (changed.has(card)) parts[i] = cardJSON(card);
    else if (records[i] === card) parts[i] = last.parts[i];
    else parts[i] = memo.get(card)?.json ?? cardJSON(card);
  }
  return parts;
}

// `edited`, when given, lists the only records that may have changed since
// the list's last value (a record, or a list of them; an empty list when
// only the order changed). Without it, every card is compared.
export function projectValue(cards, edited = null) {
  if (!isPlainList(cards)) {
    return plainValue(JSON.stringify(cards) ?? "undefined");
  }
  const adoption = adopting.get(cards);
  if (adoption) while (adoption.step());
  const known = edited === null || edited === undefined ? null : Array.isArray(edited) ? edited : [edited];
  let parts = known ? partsAfterEdit(cards, known, lastOutput.get(cards)) : null;
  if (!parts) {
    parts = new Array(cards.length);
    for (let i = 0; i < cards.length; i++) parts[i] = cardJSON(cards[i]);
  }
  if (!parts.length) {
    lastOutput.delete(cards);
    return plainValue("[]");
  }
  const offsets = offsetsOf(parts);
  const output = { parts, offsets, records: cards.slice() };
  const value = lazyText(offsets[parts.length] + 1, () => "[" + parts.join(",") + "]");
  const last = lastOutput.get(cards);
  lastOutput.set(cards, output);
  if (!last) {
    forgetPrevious(cards, 0, cards.length);
    return { ...value, edit: { base: null, token: output, at: 0, remove: 0, removed: null, insert: null } };
  }
  const old = last.parts;
  const room = Math.min(old.length, parts.length);
  let head = 0;
  while (head < room && old[head] === parts[head]) head++;
  // A shared tail never reaches index 0, whose segment starts with "[".
  let tail = 0;
  while (tail < room - Math.max(head, 1) && old[old.length - 1 - tail] === parts[parts.length - 1 - tail]) tail++;
  let at = last.offsets[head];
  let removed;
  let insert;
  if (head === old.length - tail - 1 && head === parts.length - tail - 1) {
    // One card changed (typing): its separator stays, its JSON is the stretch.
    at += 1;
    removed = old[head];
    insert = parts[head];
    // Its versions unchanged: the stretch is what lies before them, when what
    // follows them is the same (the versions are most of a card's text).
    const entry = memo.get(cards[head]);
    const prev = entry && entry.prev;
    if (prev && prev.json === removed && entry.json === insert && prev.tail === entry.tail) {
      removed = prev.head;
      insert = entry.head;
      const stretch = knownStretch(prev, entry);
      if (stretch) {
        at += stretch.at;
        removed = stretch.removed;
        insert = stretch.insert;
      }
    }
  } else {
    removed = assemble(old, head, old.length - tail);
    insert = assemble(parts, head, parts.length - tail);
  }
  forgetPrevious(cards, head, parts.length - tail);
  return { ...value, edit: { base: last, token: output, at, remove: removed.length, removed, insert } };
}

// --- Reading a card's JSON back from stored text, building nothing -------
// (a novel's versions are tens of megabytes: checking them must not copy them)

const SHORT_ESCAPES = { 0x22: '\\"', 0x5c: "\\\\", 0x08: "\\b", 0x0c: "\\f", 0x0a: "\\n", 0x0d: "\\r", 0x09: "\\t" };
const isLowHalf = (c) => (c & 0xfc00) === 0xdc00;

// Where JSON.stringify(str) ends if `text` holds it at `pos`, or -1.
function matchString(text, pos, str) {
  if (text.charCodeAt(pos) !== 0x22) return -1;
  pos++;
  for (let i = 0; i < str.length; i++) {
    const c = str.charCodeAt(i);
    if (c >= 0x20 && c !== 0x22 && c !== 0x5c && (c < 0xd800 || c > 0xdfff)) {
      if (text.charCodeAt(pos++) !== c) return -1;
      continue;
    }
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < str.length && isLowHalf(str.charCodeAt(i + 1))) {
      if (text.charCodeAt(pos) !== c || text.charCodeAt(pos + 1) !== str.charCodeAt(i + 1)) return -1;
      pos += 2;
      i++;
      continue;
    }
    // Quotes, backslashes, control characters and lone surrogate halves.
    const escaped = SHORT_ESCAPES[c] ?? "\\u" + c.toString(16).padStart(4, "0");
    if (!text.startsWith(escaped, pos)) return -1;
    pos += escaped.length;
  }
  return text.charCodeAt(pos) === 0x22 ? pos + 1 : -1;
}

// Members JSON.stringify leaves out of an object.
const leftOut = (value) => value === undefined || typeof value === "function" || typeof value === "symbol";

// Where the JSON of `value` ends if `text` holds it at `pos`, or -1.
function matchValue(text, pos, value) {
  if (typeof value === "string") return matchString(text, pos, value);
  if (Array.isArray(value)) {
    if (text[pos++] !== "[") return -1;
    for (let k = 0; k < value.length; k++) {
      if (k && text[pos++] !== ",") return -1;
      pos = matchObject(text, pos, value[k]);
      if (pos < 0) return -1;
    }
    return text[pos] === "]" ? pos + 1 : -1;
  }
  const json = JSON.stringify(value);
  return text.startsWith(json, pos) ? pos + json.length : -1;
}

// The same for a plain object of such values (a card, a version); `found`
// is told where each member's value lies.
function matchObject(text, pos, object, found = () => {}) {
  if (text[pos++] !== "{") return -1;
  let first = true;
  const unread = unreadVersions(object);
  for (const key of Object.keys(object)) {
    // Unread versions are the stored text when they were read from here.
    const stored = key === "hist" && unread;
    const value = stored ? null : object[key];
    if (!stored && leftOut(value)) continue;
    const name = (first ? "" : ",") + JSON.stringify(key) + ":";
    first = false;
    if (!text.startsWith(name, pos)) return -1;
    pos += name.length;
    const end = stored ? storedStretchEnd(text, pos, unread, object) : matchValue(text, pos, value);
    if (end < 0) return -1;
    found(key, pos, end);
    pos = end;
  }
  return text[pos] === "}" ? pos + 1 : -1;
}

// Where unread versions end in `text` at `pos`: their own stretch when `text`
// is what they were read from; otherwise they are read and matched.
function storedStretchEnd(text, pos, unread, card) {
  if (unread.canonical && unread.from === pos && unread.text === text) return unread.to;
  return matchValue(text, pos, card.hist);
}

// Card `card`'s JSON as `text` holds it at `at`: the memo then keeps it as
// a slice of `text`. Gives where it ends, or -1 when the text is not what
// the card gives.
function adoptCard(card, text, at) {
  const shape = isPlain(card) && signature(card);
  if (!shape) return -1;
  let histAt = null;
  const end = matchObject(text, at, card, (key, from, to) => {
    if (key === "hist" && shape.hist) histAt = [from - at, to - at];
  });
  if (end < 0) return -1;
  const entry = { sig: shape.sig, hist: shape.hist, json: text.slice(at, end), histAt, head: null, tail: null, prev: null };
  if (histAt) {
    entry.head = text.slice(at, at + histAt[0]);
    entry.tail = text.slice(at + histAt[1], end);
  }
  memo.set(card, entry);
  return end;
}

const adopting = new WeakMap(); // card list -> adoption under way

// A project as read from the store: each card's JSON is checked against
// the stored text and kept as a slice of it (no second copy). Once every
// card matched, the list's last output is the stored text: `onAdopted(output)`
// is told, and the next value of the list says what changed from it, as
// after any write. One card per `step()`, false once there is nothing left
// to do; a value asked for meanwhile finishes the adoption first. When the
// text is not what the cards give, the first value has no previous one.
export function adoptStored(cards, text, onAdopted = () => {}) {
  let done = !isPlainList(cards) || !cards.length || typeof text !== "string" || text[0] !== "[" || lastOutput.has(cards);
  let i = 0;
  let at = 1;
  const end = () => {
    done = true;
    if (adopting.get(cards) === adoption) adopting.delete(cards);
    return false;
  };
  const adoption = {
    step() {
      if (done) return false;
      const next = adoptCard(cards[i], text, at);
      const last = i === cards.length - 1;
      if (next < 0 || text[next] !== (last ? "]" : ",") || (last && next !== text.length - 1)) return end();
      at = next + 1;
      if (!last) {
        i++;
        return true;
      }
      const parts = cards.map((card) => memo.get(card).json);
      const output = { parts, offsets: offsetsOf(parts), records: cards.slice() };
      lastOutput.set(cards, output);
      end();
      onAdopted(output);
      return false;
    },
  };
  if (!done) adopting.set(cards, adoption);
  return adoption;
}

// Whether the adoption of `cards`' stored text is still under way.
export const adoptionUnderWay = (cards) => adopting.has(cards);

export function projectJSON(cards) {
  return projectValue(cards).text();
}
