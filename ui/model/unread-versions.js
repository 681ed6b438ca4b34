// A project's cards read from their stored text with each card's versions
// left as the text they were stored as, parsed the first time something
// reads them (the history, a version recorded, an export). Versions are
// most of a novel's bytes and most cards' versions are never read in a
// session: parsing them all at opening took the longest part of it and
// held them twice (as text and as objects).
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";

// card -> { text, from, to, count, canonical, readAs }: its versions are
// text.slice(from, to), written as JSON.stringify writes them if canonical;
// `readAs`, if any, is given the list parsed and gives the list read.
const unread = new WeakMap();

// The stored stretch of a card's versions while they are unread, or null.
export const unreadVersions = (card) => (card && typeof card === "object" && unread.get(card)) || null;

function settle(card, hist) {
  unread.delete(card);
  // Redefining keeps the member's place, which decides the card's JSON.
  Object.defineProperty(card, "hist", { value: hist, writable: true, enumerable: true, configurable: true });
}

function parseStretch(stretch) {
  try {
    const hist = JSON.parse(stretch.text.slice(stretch.from, stretch.to));
    if (Array.isArray(hist)) return hist;
  } catch {
    // Said below.
  }
  emit(EV.NOTICE, { message: "⚠ les versions d'une cartouche étaient illisibles" });
  return [];
}

function leaveUnread(card, stretch) {
  unread.set(card, stretch);
  Object.defineProperty(card, "hist", {
    enumerable: true,
    configurable: true,
    get() {
      const now = unread.get(card);
      if (!now) return undefined;
      const parsed = parseStretch(now);
      const hist = now.readAs ? now.readAs(parsed) : parsed;
      settle(card, hist);
      return hist;
    },
    set(value) {
      settle(card, value);
    },
  });
}

// Gives `to` the versions of `from` as they are: still unread if they were,
// then passed through `readAs` (when given) as they are read. `leftAsStored`
// says whether `readAs` leaves the stored stretch as it is, without reading
// it: when it does not, the stretch is not written back unread (the versions
// are written as they are read, like the rest of the card).
// False when `from`'s versions are read (or it has none).
export function carryVersions(from, to, readAs = null, leftAsStored = () => false) {
  const stretch = unreadVersions(from);
  if (!stretch) return false;
  if (!readAs) {
    leaveUnread(to, stretch);
    return true;
  }
  const canonical = stretch.canonical && leftAsStored(stretch.text, stretch.from, stretch.to);
  leaveUnread(to, { ...stretch, readAs, canonical });
  return true;
}

// --- Finding the versions in the stored text, parsing nothing ------------

const isSpace = (c) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;
const LITERAL = /true|false|null|-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
// Escapes JSON.stringify writes itself: the short ones, and \u00xx for the
// other control characters.
const SHORT = new Set(['"', "\\", "b", "f", "n", "r", "t"]);
const OWN_U = /^00(?:0[0-7bef]|1[0-9a-f])$/;

// A walk over stored JSON that finds where values end without building
// them. While `checking`, it also notes whether the stretch walked is
// exactly what JSON.stringify would write for what it holds (`canonical`):
// only such a stretch may be written back unread.
class Walk {
  constructor(text) {
    this.text = text;
    this.checking = false;
    this.canonical = true;
    this.nextSlash = -1; // the first backslash not yet looked at, while checking
  }

  space(pos) {
    const { text } = this;
    const from = pos;
    while (isSpace(text.charCodeAt(pos))) pos++;
    if (pos !== from && this.checking) this.canonical = false;
    return pos;
  }

  // Where the string opening at `pos` ends (after its closing quote), or -1.
  // Its content is left to the parse that reads it.
  stringEnd(pos) {
    const { text } = this;
    for (let at = pos + 1; ; at++) {
      at = text.indexOf('"', at);
      if (at < 0) return -1;
      let slashes = 0;
      while (text.charCodeAt(at - 1 - slashes) === 0x5c) slashes++;
      if (slashes % 2 === 0) {
        if (this.checking) this.checkEscapes(pos, at);
        return at + 1;
      }
    }
  }

  checkEscapes(from, to) {
    const { text } = this;
    if (this.nextSlash < from) this.nextSlash = this.slashFrom(from);
    while (this.nextSlash < to) {
      const at = this.nextSlash;
      const kind = text[at + 1];
      // A surrogate half written as an escape is not what the page writes.
      if (!SHORT.has(kind) && !(kind === "u" && OWN_U.test(text.slice(at + 2, at + 6)))) this.canonical = false;
      this.nextSlash = this.slashFrom(at + (kind === "u" ? 6 : 2));
    }
  }

  // The next backslash from `pos`; none left is past the end, so that no
  // string looks for one again.
  slashFrom(pos) {
    const at = this.text.indexOf("\\", pos);
    return at < 0 ? Infinity : at;
  }

  // Where the JSON value at `pos` ends, or -1; `each()` is told of each item
  // when it is a list.
  valueEnd(pos, each = null) {
    const { text } = this;
    pos = this.space(pos);
    const c = text.charCodeAt(pos);
    if (c === 0x22) return this.stringEnd(pos);
    if (c === 0x7b) return this.objectEnd(pos, (name, from) => this.valueEnd(from));
    if (c === 0x5b) {
      pos = this.space(pos + 1);
      if (text[pos] === "]") return pos + 1;
      for (;;) {
        pos = this.valueEnd(pos);
        if (pos < 0) return -1;
        if (each) each();
        pos = this.space(pos);
        if (text[pos] === "]") return pos + 1;
        if (text[pos] !== ",") return -1;
        pos++;
      }
    }
    LITERAL.lastIndex = pos;
    if (!LITERAL.test(text)) return -1;
    const end = LITERAL.lastIndex;
    if (this.checking && c !== 0x74 && c !== 0x66 && c !== 0x6e) {
      const number = text.slice(pos, end);
      if (String(Number(number)) !== number) this.canonical = false;
    }
    return end;
  }

  // Where the object at `pos` ends (after "}"), or -1. Each member's name (as
  // written, quotes included) and where its value starts are told to
  // `member(name, from)`, which gives where the value ends. A name given
  // twice is not what the page writes (the parse keeps the last).
  objectEnd(pos, member) {
    const { text } = this;
    const names = this.checking ? new Set() : null;
    pos = this.space(pos + 1);
    if (text[pos] === "}") return pos + 1;
    for (;;) {
      if (text.charCodeAt(pos) !== 0x22) return -1;
      const nameEnd = this.stringEnd(pos);
      if (nameEnd < 0) return -1;
      const name = text.slice(pos, nameEnd);
      if (names) {
        if (names.has(name)) this.canonical = false;
        names.add(name);
      }
      pos = this.space(nameEnd);
      if (text[pos] !== ":") return -1;
      const to = member(name, this.space(pos + 1));
      if (to < 0) return -1;
      pos = this.space(to);
      if (text[pos] === "}") return pos + 1;
      if (text[pos] !== ",") return -1;
      pos = this.space(pos + 1);
    }
  }

  // The versions list at `from`: { to, count, canonical }, to -1 if it is not JSON.
  versions(from) {
    this.checking = true;
    this.canonical = true;
    let count = 0;
    const to = this.valueEnd(from, () => count++);
    this.checking = false;
    return { to, count, canonical: this.canonical };
  }
}

// Each card's versions list in a stored project: [{ card, from, to, count,
// canonical }], or null when the text is not a list read that way (a card
// naming a member with escapes or twice is left to JSON.parse, which
// decides which one counts).
function findVersions(text) {
  const walk = new Walk(text);
  let pos = walk.space(0);
  if (text[pos] !== "[") return null;
  const found = [];
  pos = walk.space(pos + 1);
  if (text[pos] === "]") return walk.space(pos + 1) === text.length ? found : null;
  for (let card = 0; ; card++) {
    if (text[pos] === "{") {
      const names = new Set();
      pos = walk.objectEnd(pos, (name, from) => {
        if (name.includes("\\") || names.has(name)) return -1;
        names.add(name);
        if (name !== '"hist"' || text[from] !== "[") return walk.valueEnd(from);
        const { to, count, canonical } = walk.versions(from);
        if (to >= 0) found.push({ card, from, to, count, canonical });
        return to;
      });
    } else {
      pos = walk.valueEnd(pos);
    }
    if (pos < 0) return null;
    pos = walk.space(pos);
    if (text[pos] === "]") return walk.space(pos + 1) === text.length ? found : null;
    if (text[pos] !== ",") return null;
    pos = walk.space(pos + 1);
  }
}

// The parsed stored text of a project, each card's versions left unread; as
// JSON.parse gives it when the text is not a list of cards. Throws as
// JSON.parse does on a text that is not JSON.
export function parseProject(text) {
  let found = null;
  try {
    found = findVersions(text);
  } catch {
    found = null; // nested too deep to walk: parsed whole
  }
  if (!found || !found.length) return JSON.parse(text);
  let thin = "";
  let at = 0;
  for (const { from, to } of found) {
    thin += text.slice(at, from) + "0";
    at = to;
  }
  const cards = JSON.parse(thin + text.slice(at));
  for (const { card, from, to, count, canonical } of found) leaveUnread(cards[card], { text, from, to, count, canonical });
  return cards;
}
