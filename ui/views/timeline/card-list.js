// The timeline's card elements, one per cartouche, kept from one rendering
// to the next: a rendering brings them in line with the card list, so that a
// selection or a move touches the cards it concerns and leaves the others.
// A large project shows only the cards in and near the visible part of the
// list, between two spacers that hold the room of the others: the engine
// lays out a few dozen cards, whatever the length of the project.
import { COUNT_NOW_BUDGET, buildCard, cardShell, countLater, isBuilt, placeCard, refreshCard, refreshSections } from "./cards.js";

// From this many cards, only the cards near the screen are in the list.
export const LARGE_FROM = 150;
const GAP = 9; // px between cards, as the list's style sets it
const FIRST_GUESS = 92; // px, the height of a usual card before one is measured

// The positions of `seq` (-1 for none) that keep their place: its longest
// increasing run, so that the fewest elements move.
function keptPlaces(seq) {
  const tails = []; // tails[k]: index in seq ending the best run of length k + 1
  const back = new Array(seq.length);
  for (let k = 0; k < seq.length; k++) {
    const v = seq[k];
    if (v < 0) continue;
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (seq[tails[mid]] < v) lo = mid + 1;
      else hi = mid;
    }
    back[k] = lo > 0 ? tails[lo - 1] : -1;
    tails[lo] = k;
  }
  const kept = new Set();
  for (let k = tails.length ? tails[tails.length - 1] : -1; k >= 0; k = back[k]) kept.add(k);
  return kept;
}

const sameList = (a, b) => a.length === b.length && a.every((v, k) => v === b[k]);

function spacer() {
  const node = document.createElement("div");
  node.className = "card-spacer";
  node.setAttribute("aria-hidden", "true");
  return node;
}

// The element whose scrolling moves the list: the list itself, or an
// ancestor when the regions are stacked and scroll together.
function scrollerOf(node) {
  for (let n = node; n && n !== document.body; n = n.parentElement) {
    const overflow = getComputedStyle(n).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && n.scrollHeight > n.clientHeight) return n;
  }
  return document.scrollingElement || document.documentElement;
}

// `list` is the element that holds the cards.
export function makeCardList(list) {
  let nodeOf = new WeakMap(); // card record -> its element
  const heightOf = new WeakMap(); // card record -> its card's measured height
  let measured = { count: 0, sum: 0 };
  let cards = []; // the records, in list order
  let sel = null;
  let large = false;
  let look = null; // { sections, group, colour } of the last rendering
  let shownAt = () => true; // whether the filters show position i
  let shown = []; // large project: the positions shown, in order
  let tops = []; // large project: the top of each shown card in the list's content
  let inList = []; // the card elements in the list, in order
  const above = spacer();
  const below = spacer();

  const guess = () => (measured.count ? measured.sum / measured.count : FIRST_GUESS);
  const heightAt = (i) => heightOf.get(cards[i]) ?? guess();

  function nodeFor(i, used) {
    const card = cards[i];
    let node = nodeOf.get(card);
    if (!node || used.has(node)) {
      node = cardShell(i);
      if (card !== null && typeof card === "object") nodeOf.set(card, node);
    }
    used.add(node);
    return node;
  }

  // Makes the element of position i show its card as it is now.
  function bring(node, i, budget, pending) {
    const card = cards[i];
    placeCard(node, i);
    node.classList.toggle("sel", i === sel);
    if (!isBuilt(node)) {
      if (!buildCard(node, card, { ...look, budget })) pending.push([node, card]);
      return;
    }
    refreshSections(node, card, look.sections, look.group);
    if (!refreshCard(node, card, look.colour, { budget })) pending.push([node, card]);
  }

  // Puts `wanted` (elements, in order) in the list, moving the fewest.
  function arrange(wanted) {
    const old = new Map();
    for (const n of list.children) old.set(n, old.size);
    const intact = [...old.keys()].every((n) => n === above || n === below || n.classList.contains("card"));
    const seq = wanted.map((n) => (old.has(n) ? old.get(n) : -1));
    const kept = intact ? keptPlaces(seq) : new Set();
    if (!kept.size) {
      list.replaceChildren(...wanted);
      return;
    }
    const keep = new Set(wanted);
    for (const n of [...old.keys()]) if (!keep.has(n)) n.remove();
    let ref = null;
    for (let k = wanted.length - 1; k >= 0; k--) {
      if (!kept.has(k)) list.insertBefore(wanted[k], ref);
      ref = wanted[k];
    }
  }

  // Large project: the shown positions and their tops.
  function measureAll() {
    shown = [];
    for (let i = 0; i < cards.length; i++) if (shownAt(i)) shown.push(i);
    tops = new Array(shown.length + 1);
    let at = 0;
    for (let k = 0; k < shown.length; k++) {
      tops[k] = at;
      at += heightAt(shown[k]) + GAP;
    }
    tops[shown.length] = at;
  }

  // The part of the list's content on screen, in px from its top.
  function onScreen() {
    const box = list.getBoundingClientRect();
    const pad = parseFloat(getComputedStyle(list).paddingTop) || 0;
    const top = Math.max(box.top, 0);
    const bottom = Math.min(box.bottom, innerHeight);
    const origin = box.top + pad - list.scrollTop;
    return { top: top - origin, bottom: Math.max(bottom, top) - origin };
  }

  // The first k with tops[k + 1] > y.
  function shownIndexAt(y) {
    let lo = 0;
    let hi = shown.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (tops[mid + 1] <= y) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  // Large project: the shown cards from `first` to `last` (shown indices)
  // in the list, the spacers holding the room of the others.
  function place(first, last, budget = { left: COUNT_NOW_BUDGET }) {
    if (!shown.length) {
      arrange([]);
      inList = [];
      return;
    }
    first = Math.min(Math.max(first, 0), shown.length - 1);
    const used = new Set();
    const pending = [];
    const wanted = [];
    if (first > 0) wanted.push(above);
    const window = [];
    for (let k = first; k <= last && k < shown.length; k++) {
      const i = shown[k];
      const node = nodeFor(i, used);
      node.classList.remove("off");
      bring(node, i, budget, pending);
      window.push(node);
      wanted.push(node);
    }
    const end = Math.min(last, shown.length - 1);
    if (end < shown.length - 1) wanted.push(below);
    above.style.height = Math.max(tops[first] - GAP, 0) + "px";
    below.style.height = Math.max(tops[shown.length] - tops[end + 1] - GAP, 0) + "px";
    arrange(wanted);
    inList = window;
    countLater(pending, look.colour);
  }

  // Large project: the window follows the screen. `around` (a position)
  // asks for that card to be in it. The visible cards stay where they were.
  let placing = false;
  let revealedAt = -Infinity;
  const ours = () => [...list.children].every((n) => n === above || n === below || n.classList.contains("card"));
  function follow(around = null, budget = undefined) {
    if (!large || placing || !look) return;
    placing = true;
    try {
      const clip = Math.max(list.getBoundingClientRect().top, 0);
      const anchor = inList.find((n) => n.getBoundingClientRect().bottom > clip) ?? null;
      const anchorTop = anchor ? anchor.getBoundingClientRect().top : 0;
      const view = onScreen();
      const reach = Math.max(view.bottom - view.top, 300);
      let first = shownIndexAt(view.top - reach);
      let last = shownIndexAt(view.bottom + reach);
      if (around !== null) {
        const k = shown.indexOf(around);
        if (k >= 0 && (k < first || k > last)) {
          first = Math.max(0, k - 10);
          last = k + 10;
        }
      }
      place(first, last, budget);
      // Heights measured: the tops are set again from them.
      let changed = false;
      for (const node of inList) {
        const card = cards[Number(node.dataset.i)];
        const h = node.offsetHeight;
        if (!h || heightOf.get(card) === h) continue;
        if (!heightOf.has(card)) measured = { count: measured.count + 1, sum: measured.sum + h };
        heightOf.set(card, h);
        changed = true;
      }
      if (changed) {
        measureAll();
        const end = Math.min(last, shown.length - 1);
        above.style.height = Math.max(tops[first] - GAP, 0) + "px";
        below.style.height = Math.max(tops[shown.length] - tops[end + 1] - GAP, 0) + "px";
      }
      // Not while a scroll to a card is under way: setting the position would stop it.
      if (anchor && anchor.isConnected && around === null && performance.now() - revealedAt > 1000) {
        const moved = anchor.getBoundingClientRect().top - anchorTop;
        if (Math.abs(moved) >= 1) scrollerOf(list).scrollTop += moved;
      }
    } finally {
      placing = false;
    }
  }

  // Brings the elements in line with `beats`, selection `selected`, sections
  // and colours given in `next` ({ sections, group, colour }).
  function sync(beats, selected, next, budget) {
    const sectionsChanged = !look || look.group !== next.group || !sameList(look.sections, next.sections);
    // The same list object while the sections stay, so that a card rebuilds
    // its droplist only when they changed.
    look = { ...next, sections: sectionsChanged ? next.sections : look.sections };
    cards = beats.slice();
    sel = selected;
    large = cards.length >= LARGE_FROM;
    list.classList.toggle("large", large);
    if (large) {
      measureAll();
      follow(null, budget);
      followSoon();
      return;
    }
    const used = new Set();
    const pending = [];
    const wanted = cards.map((_, i) => nodeFor(i, used));
    wanted.forEach((node, i) => {
      bring(node, i, budget, pending);
      node.classList.toggle("off", !shownAt(i));
    });
    arrange(wanted);
    inList = wanted;
    countLater(pending, look.colour);
  }

  // The filters changed: small project, each card shows or hides; large,
  // the window is made again from the cards shown.
  function applyFilter(isShown) {
    shownAt = (i) => isShown(cards[i]);
    if (!large) {
      inList.forEach((node, i) => node.classList.toggle("off", !cards[i] || !shownAt(i)));
      return;
    }
    measureAll();
    follow();
  }

  // One record's card, when it is in the list. Returns its element, if any.
  function refreshOne(card) {
    const node = nodeOf.get(card);
    if (!node || !look || !node.isConnected) return null;
    refreshCard(node, card, look.colour);
    return node;
  }

  // Every card in the list, from its record (after a palette change, say).
  function refreshAll(colour, budget) {
    if (look) look = { ...look, colour };
    const later = [];
    for (const node of inList) {
      const card = cards[Number(node.dataset.i)];
      if (!refreshCard(node, card, colour, { budget })) later.push([node, card]);
    }
    countLater(later, colour);
  }

  // Scroll events come before the frame's animation callbacks: the cards
  // scrolled to are in the list before the frame is painted.
  const scrollsList = (target) => target === document || (target instanceof Node && target.contains(list));
  // Once more at the next frame: a rendering during start-up or before a
  // change of layout saw the list where it no longer is.
  let soon = false;
  function followSoon() {
    if (soon) return;
    soon = true;
    requestAnimationFrame(() => {
      soon = false;
      if (large && ours()) follow();
    });
  }

  // (Another view may hold the list meanwhile: the version history.)
  addEventListener("scroll", (e) => large && scrollsList(e.target) && ours() && follow(), { capture: true, passive: true });
  addEventListener("resize", () => large && ours() && follow());
  // Tab and Shift+Tab from a card at either end of the list reach the next
  // card before the focus moves.
  list.addEventListener("keydown", (e) => {
    if (!large || e.key !== "Tab" || !(e.target instanceof Element) || !inList.length) return;
    const node = e.target.closest(".card");
    const at = inList.indexOf(node);
    if (at < 0 || (e.shiftKey ? at > 1 : at < inList.length - 2)) return;
    const first = shown.indexOf(Number(inList[0].dataset.i));
    const last = shown.indexOf(Number(inList[inList.length - 1].dataset.i));
    if (first < 0 || last < 0) return;
    place(e.shiftKey ? Math.max(0, first - 5) : first, e.shiftKey ? last : last + 5);
  });

  return {
    sync,
    applyFilter,
    refreshOne,
    refreshAll,
    // The list made around position i, ready to be scrolled to; says
    // whether the card is far from the part on screen.
    bringNear: (i) => {
      if (!large) return false;
      const view = onScreen();
      const k = shown.indexOf(i);
      const far = k >= 0 && (tops[k + 1] < view.top - 2 * (view.bottom - view.top) || tops[k] > view.bottom + 2 * (view.bottom - view.top));
      follow(i);
      revealedAt = performance.now();
      return far;
    },
    // The next rendering builds every card again: cards out of the list
    // missed the translation of the page.
    forget: () => {
      look = null;
      nodeOf = new WeakMap();
    },
    nodeAt: (i) => {
      const node = nodeOf.get(cards[i]);
      return node && node.isConnected ? node : null;
    },
    isLarge: () => large,
  };
}
