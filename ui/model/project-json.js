// The stored form of a project, JSON.stringify(cards), built from each
// card's JSON kept since the last save: typing changes one card, and the
// other cards (with their versions, most of the project) are not written
// out again. A card is re-serialised whenever any of its keys, values or
// version entries differs from last time.
const memo = new WeakMap(); // card object -> { sig, hist, histJSON, json }

const isPrimitive = (v) => v === null || (typeof v !== "object" && typeof v !== "function");
const isPlain = (o) =>
  o !== null && typeof o === "object" && !Array.isArray(o) && Object.getPrototypeOf(o) === Object.prototype && !("toJSON" in o);

// Everything that decides a card's JSON, flattened, or null when the card
// holds something that could change unseen (a nested object, a function).
// `hist` gives where the versions' part of it lies: [from, to), or null.
function signature(card) {
  const sig = [];
  let hist = null;
  for (const key of Object.keys(card)) {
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
  return { sig, hist };
}

const same = (a, b) => a.length === b.length && a.every((v, k) => Object.is(v, b[k]));

function sameStretch(a, [aFrom, aTo], b, [bFrom, bTo]) {
  if (aTo - aFrom !== bTo - bFrom) return false;
  for (let k = 0; k < aTo - aFrom; k++) if (!Object.is(a[aFrom + k], b[bFrom + k])) return false;
  return true;
}

// A card's JSON with its versions' JSON given: the versions are most of a
// card, and typing in its text leaves them as they were.
function composeJSON(card, histJSON) {
  const members = [];
  for (const key of Object.keys(card)) {
    const value = key === "hist" ? histJSON : JSON.stringify(card[key]);
    if (value !== undefined) members.push(JSON.stringify(key) + ":" + value);
  }
  return "{" + members.join(",") + "}";
}

function cardJSON(card) {
  if (!isPlain(card)) return JSON.stringify(card) ?? "null";
  const shape = signature(card);
  if (!shape) return JSON.stringify(card);
  const { sig, hist } = shape;
  const seen = memo.get(card);
  if (seen && same(seen.sig, sig)) return seen.json;
  let histJSON = null;
  let json;
  if (hist) {
    histJSON = seen && seen.hist && sameStretch(seen.sig, seen.hist, sig, hist) ? seen.histJSON : JSON.stringify(card.hist);
    json = composeJSON(card, histJSON);
  } else {
    json = JSON.stringify(card);
  }
  memo.set(card, { sig, hist, histJSON, json });
  return json;
}

// Segment i of the output is "[" or "," followed by card i's JSON; the
// output is the segments followed by "]". The last output of each list is
// kept with its segment offsets, so that the next one can say which
// segments it replaced without comparing the whole text.
const lastOutput = new WeakMap(); // card list -> { parts, offsets }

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
export function projectValue(cards) {
  if (!Array.isArray(cards) || Object.getPrototypeOf(cards) !== Array.prototype || "toJSON" in cards) {
    return plainValue(JSON.stringify(cards) ?? "undefined");
  }
  const parts = new Array(cards.length);
  for (let i = 0; i < cards.length; i++) parts[i] = cardJSON(cards[i]);
  if (!parts.length) {
    lastOutput.delete(cards);
    return plainValue("[]");
  }
  const offsets = offsetsOf(parts);
  const output = { parts, offsets };
  const value = lazyText(offsets[parts.length] + 1, () => "[" + parts.join(",") + "]");
  const last = lastOutput.get(cards);
  lastOutput.set(cards, output);
  if (!last) return { ...value, edit: { base: null, token: output, at: 0, remove: 0, removed: null, insert: null } };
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
  } else {
    removed = assemble(old, head, old.length - tail);
    insert = assemble(parts, head, parts.length - tail);
  }
  return { ...value, edit: { base: last, token: output, at, remove: removed.length, removed, insert } };
}

export function projectJSON(cards) {
  return projectValue(cards).text();
}
