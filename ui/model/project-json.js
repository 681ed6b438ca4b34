// The stored form of a project, JSON.stringify(cards), built from each
// card's JSON kept since the last save: typing changes one card, and the
// other cards (with their versions, most of the project) are not written
// out again. A card is re-serialised whenever any of its keys, values or
// version entries differs from last time.
const memo = new WeakMap(); // card object -> { sig, json }

const isPrimitive = (v) => v === null || (typeof v !== "object" && typeof v !== "function");
const isPlain = (o) =>
  o !== null && typeof o === "object" && !Array.isArray(o) && Object.getPrototypeOf(o) === Object.prototype && !("toJSON" in o);

// Everything that decides a card's JSON, flattened, or null when the card
// holds something that could change unseen (a nested object, a function).
function signature(card) {
  const sig = [];
  for (const key of Object.keys(card)) {
    const value = card[key];
    sig.push(key);
    if (isPrimitive(value)) {
      sig.push(value);
      continue;
    }
    if (key !== "hist" || !Array.isArray(value)) return null;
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
  }
  return sig;
}

const same = (a, b) => a.length === b.length && a.every((v, k) => Object.is(v, b[k]));

function cardJSON(card) {
  if (!isPlain(card)) return JSON.stringify(card) ?? "null";
  const sig = signature(card);
  if (!sig) return JSON.stringify(card);
  const seen = memo.get(card);
  if (seen && same(seen.sig, sig)) return seen.json;
  const json = JSON.stringify(card);
  memo.set(card, { sig, json });
  return json;
}

// Segment i of the output is "[" or "," followed by card i's JSON; the
// output is the segments followed by "]". The last output of each list is
// kept with its segment offsets, so that a new one reuses the unchanged
// leading and trailing segments as slices of it instead of copying the
// whole project again.
const lastOutput = new WeakMap(); // card list -> { parts, offsets, json }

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

// What the last projectJSON call changed relative to its own previous output
// of the same list: { base, token, at, remove, insert } (UTF-16 offsets), or
// null. `base` and `token` are objects standing for the previous and the new
// output: comparing two long strings would cost a copy of both.
let lastEdit = null;
export function lastProjectEdit() {
  return lastEdit;
}

export function projectJSON(cards) {
  lastEdit = null;
  if (!Array.isArray(cards) || Object.getPrototypeOf(cards) !== Array.prototype || "toJSON" in cards) {
    return JSON.stringify(cards);
  }
  const parts = new Array(cards.length);
  for (let i = 0; i < cards.length; i++) parts[i] = cardJSON(cards[i]);
  if (!parts.length) {
    lastOutput.delete(cards);
    return "[]";
  }
  const last = lastOutput.get(cards);
  let json;
  if (!last || !last.parts.length) {
    json = "[" + parts.join(",") + "]";
  } else {
    const old = last.parts;
    const room = Math.min(old.length, parts.length);
    let head = 0;
    while (head < room && old[head] === parts[head]) head++;
    // A shared tail never reaches index 0, whose segment starts with "[".
    let tail = 0;
    while (tail < room - Math.max(head, 1) && old[old.length - 1 - tail] === parts[parts.length - 1 - tail]) tail++;
    const at = last.offsets[head];
    const keep = last.offsets[old.length - tail];
    const insert = assemble(parts, head, parts.length - tail);
    json = "".concat(last.json.slice(0, at), insert, last.json.slice(keep));
    lastEdit = { base: last, token: null, at, remove: keep - at, insert };
  }
  const output = { parts, offsets: offsetsOf(parts), json };
  lastOutput.set(cards, output);
  if (lastEdit) lastEdit.token = output;
  else lastEdit = { base: null, token: output, at: 0, remove: 0, insert: null };
  return json;
}
