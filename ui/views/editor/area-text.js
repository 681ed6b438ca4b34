// What the editor's text area stores, kept up to date by difference. Each
// top-level node of the area is serialised once, and again only when a
// change reaches it; the stored text is their markup joined, its counts are
// worked out from the parts that changed. A whole read (the area serialised
// and counted from scratch) is the reference: it is taken on opening, after
// a paste, an undo or a redo, and whenever the parts would not give it.
import { nwords, valwords } from "../../model/measures.js";
import { makeTextParts } from "../../model/text-parts.js";

// Block elements that stand as a line of their own in the stored prose.
const BLOCKS = new Set(["DIV", "P", "LI", "UL", "OL", "H1", "H2", "H3", "H4", "H5", "H6", "BLOCKQUOTE", "PRE", "TABLE"]);

let box = null; // escapes a text node's characters as the area's markup does
function textMarkup(node) {
  if (node.nodeType !== Node.TEXT_NODE) return "";
  box ??= document.createElement("span");
  box.textContent = node.data;
  return box.innerHTML;
}
const outer = (node) => (node.nodeType === Node.ELEMENT_NODE ? node.outerHTML : textMarkup(node));

const measure = (text) => ({ words: nwords(text), valid: valwords(text) });

// Inputs after which the area is read whole: undo, redo, and whatever is
// pasted, dropped or dragged.
export const readsWhole = (e) => /^history(Undo|Redo)$|^insertFrom|^deleteByDrag$/.test(e?.inputType ?? "");

// `whole(area)` is the stored text read from scratch. `grouped`: top-level
// nodes outside any block are stored as one line (the prose area: a run of
// them becomes a div); otherwise every top-level node is a part (the script
// area, whose stored text is its markup).
export function trackArea(area, { whole, grouped }) {
  const markup = new WeakMap(); // top-level node -> its markup when last read
  const text = makeTextParts(measure, measure);
  let agrees = false; // the parts give the stored text
  let nodes = null; // the top-level nodes of the last read when each is a part of its own, else null
  // Since the last read: the changes to the area's own list of nodes, and
  // the top-level nodes a change reached inside them.
  const moves = []; // the changes to the area's own list, in order
  const touched = new Set();

  // A change forgets the markup of the top-level node it reached. A change
  // to a node since taken out of the area matters only if it comes back,
  // and a node that comes back is read again whatever happened to it: the
  // change that put it back says where.
  function note(records) {
    for (const r of records) {
      if (r.target === area) {
        moves.push(r);
        for (const n of r.addedNodes) markup.delete(n);
        continue;
      }
      let node = r.target;
      while (node.parentNode && node.parentNode !== area) node = node.parentNode;
      markup.delete(node);
      if (node.parentNode === area) touched.add(node);
    }
  }
  const observer = new MutationObserver(note);
  observer.observe(area, { childList: true, subtree: true, characterData: true, attributes: true });

  const markupOf = (node) => {
    let html = markup.get(node);
    if (html === undefined) markup.set(node, (html = outer(node)));
    return html;
  };

  // The parts as the area holds them now, or null when the stored text is
  // not their markup joined (prose without any block is stored whole).
  function partsNow() {
    const list = [];
    const all = [...area.childNodes];
    if (!grouped) {
      for (const node of all) list.push(markupOf(node));
      nodes = all;
      return list;
    }
    let run = "";
    let blocks = 0;
    for (const node of all) {
      const html = markupOf(node);
      if (!BLOCKS.has(node.nodeName)) {
        run += html;
        continue;
      }
      if (run) list.push("<div>" + run + "</div>");
      run = "";
      list.push(html);
      blocks++;
    }
    if (run) list.push("<div>" + run + "</div>");
    nodes = blocks === all.length ? all : null;
    return blocks ? list : null;
  }

  // The last parts with the changes since applied (nodes put in or taken
  // out of the area's list, nodes changed inside), when each node is a part
  // of its own; otherwise null.
  function partsChanged() {
    if (nodes === null) return null;
    const now = nodes.slice();
    const list = text.parts().slice();
    for (const r of moves) {
      for (const n of r.removedNodes) {
        const k = now.indexOf(n);
        if (k < 0) return null;
        now.splice(k, 1);
        list.splice(k, 1);
      }
      let k = r.previousSibling === null ? 0 : now.indexOf(r.previousSibling) + 1;
      if (k < 0) return null;
      for (const n of r.addedNodes) {
        if (grouped && !BLOCKS.has(n.nodeName)) return null;
        now.splice(k, 0, n);
        list.splice(k++, 0, null);
      }
    }
    if (now.length !== area.childNodes.length) return null;
    for (const node of touched) {
      const k = now.indexOf(node);
      if (k >= 0) list[k] = markupOf(node);
    }
    for (let k = 0; k < list.length; k++) {
      if (list[k] !== null) continue;
      if (now[k].parentNode !== area || now[k].previousSibling !== (k ? now[k - 1] : null)) return null;
      list[k] = markupOf(now[k]);
    }
    nodes = now;
    return list;
  }

  function settle() {
    note(observer.takeRecords());
    moves.length = 0;
    touched.clear();
  }

  function readWhole() {
    settle();
    const full = whole(area);
    const list = partsNow();
    agrees = list !== null && list.join("") === full;
    if (agrees) return text.reset(list, full);
    return { full, ...measure(full) };
  }

  // The stored text, its JSON (null if not known) and how that differs from
  // the one before, and its counts: { full, words, valid }.
  function read(wholeRead = false) {
    if (wholeRead || !agrees) return readWhole();
    note(observer.takeRecords());
    const list = partsChanged() ?? partsNow();
    settle();
    if (list === null) return readWhole();
    return text.update(list);
  }

  // The top-level nodes changed, put in or moved since the last read.
  function changedNodes() {
    note(observer.takeRecords());
    const out = new Set(touched);
    for (const r of moves) for (const n of r.addedNodes) out.add(n);
    return out;
  }

  // Reads the area whole once the frame that shows it is painted, so that
  // the first key typed is counted by difference.
  function prime() {
    requestAnimationFrame(() =>
      setTimeout(() => {
        if (!agrees && area.isConnected) readWhole();
      }, 0),
    );
  }

  return { read, changedNodes, prime, stop: () => observer.disconnect() };
}
