// The typed-block editor of screenplays and plays: the full text is a column
// of blocks, each a div of class "el-" + type, with a bar that shows and sets
// the type of the block holding the caret.
import { ws } from "../../model/state.js";
import { trimWS } from "../../model/measures.js";
import { isScript, scriptCfg, scriptSeedHTML, seedLines } from "../../model/formatting.js";
import { el } from "../../toolkit/dom.js";
import { cleanFragment, pastePlain } from "./rich-text.js";
import { readsWhole, trackArea } from "./area-text.js";

const HINT = "Tab = type suivant · Maj+Tab = précédent · Entrée = enchaîne";

const isBlock = (node) => node?.nodeType === Node.ELEMENT_NODE && (node.getAttribute("class") || "").startsWith("el-");
const typeOf = (block) => (block.getAttribute("class") || "").split(" ")[0].slice(3);

function emptyBlock(type) {
  return el("div", { class: "el-" + type }, document.createElement("br"));
}

function placeCaret(node, offset) {
  const sel = getSelection();
  if (sel) sel.collapse(node, offset);
}

// `root` is the editor column; `store(card, { full, words, valid })` writes
// the selected card's text and runs the word count, the light refresh and
// the save.
export function makeScriptEditor(root, store) {
  const area = () => root.querySelector("#e_full.scripted");
  const bar = () => root.querySelector("#e_scriptbar");
  let tracked = null; // { area, text }: the text area and its tracker
  let pasting = false;

  function track(a) {
    tracked?.text.stop();
    tracked = { area: a, text: trackArea(a, { whole: (x) => x.innerHTML, grouped: false }) };
    return tracked.text;
  }

  // The block holding the selection's anchor, inside the text area only.
  function currentBlock() {
    const a = area();
    const sel = getSelection();
    if (!a || !sel || !sel.rangeCount || !a.contains(sel.anchorNode)) return null;
    for (let node = sel.anchorNode; node && node !== a; node = node.parentNode) if (isBlock(node)) return node;
    return null;
  }

  function updateElBar() {
    if (!isScript()) return;
    const block = currentBlock();
    const type = block ? typeOf(block) : null;
    for (const b of bar()?.querySelectorAll(".elbtn") ?? []) b.classList.toggle("on", b.dataset.el === type);
  }

  // `wholeRead`: the area is read from scratch (after a paste, an undo, a redo).
  function saveScript(wholeRead = false) {
    const a = area();
    const card = ws.beats[ws.sel];
    if (!a || !card) return;
    const text = tracked?.area === a ? tracked.text : track(a);
    store(card, text.read(wholeRead));
  }

  function setElType(type) {
    const block = currentBlock();
    if (!block) {
      area()?.focus();
      return;
    }
    block.className = "el-" + type;
    area().focus();
    saveScript();
    updateElBar();
  }

  // From a type outside the order, forward gives the first type and
  // backward the one before the last.
  function cycleEl(step) {
    const block = currentBlock();
    const cfg = scriptCfg();
    if (!block || !cfg) return;
    const n = cfg.order.length;
    const p = cfg.order.indexOf(typeOf(block));
    block.className = "el-" + cfg.order[(p + step + n) % n];
    updateElBar();
    saveScript();
  }

  function newBlockAfter(block, type) {
    const fresh = emptyBlock(type);
    block.after(fresh);
    placeCaret(fresh, 0);
    return fresh;
  }

  // Stray content between blocks goes into action blocks, each in its place;
  // an empty area gets its first block back. Moving a node drops a caret
  // inside it, so the caret is put back where it was.
  function normalizeScript(a) {
    const sel = getSelection();
    const anchor = sel?.rangeCount ? { node: sel.anchorNode, offset: sel.anchorOffset } : null;
    let caret = null;
    for (const child of [...a.childNodes]) {
      if (isBlock(child)) continue;
      if (child.nodeType === Node.COMMENT_NODE) {
        child.remove();
        continue;
      }
      const held = anchor !== null && child.contains(anchor.node);
      const block = el("div", { class: "el-action" });
      child.replaceWith(block);
      if (child.nodeType === Node.TEXT_NODE) {
        if (child.data) block.append(child);
      } else {
        block.append(...child.childNodes);
      }
      if (!block.firstChild) block.append(document.createElement("br"));
      if (!held) continue;
      if (anchor.node !== child) caret = [anchor.node, anchor.offset];
      else if (child.nodeType === Node.TEXT_NODE) caret = child.data ? [child, anchor.offset] : [block, 0];
      else caret = [block, Math.min(anchor.offset, block.childNodes.length)];
    }
    if (!a.firstChild) {
      const cfg = scriptCfg();
      const block = emptyBlock(cfg ? cfg.first : "action");
      a.append(block);
      if (document.activeElement === a) caret = [block, 0];
    }
    if (caret) placeCaret(...caret);
  }

  function onKey(e) {
    if (e.ctrlKey || e.altKey || e.metaKey || e.isComposing) return;
    // Shift+Tab can come as an unnamed key of the Tab key (the platform's left tab).
    if (e.key === "Tab" || e.code === "Tab") {
      e.preventDefault();
      cycleEl(e.shiftKey ? -1 : 1);
      return;
    }
    if (e.key !== "Enter" || e.shiftKey) return;
    const block = currentBlock();
    if (!block) return;
    e.preventDefault();
    const next = scriptCfg()?.next;
    const type = typeOf(block);
    newBlockAfter(block, (next && Object.hasOwn(next, type) && next[type]) || "action");
    updateElBar();
    saveScript();
  }

  // Several lines pasted into a block become blocks of their own, typed by
  // the same guess as a plain text's first opening; the text after the caret
  // follows them in a block of the type it had. One line goes in as typed.
  function onPaste(e) {
    const text = (e.clipboardData?.getData("text/plain") ?? "").replace(/\v/g, "\n").replace(/\r\n?/g, "\n");
    const lines = text.split("\n");
    const filled = lines.filter((line) => trimWS(line));
    if (lines.length < 2 || (filled.length > 1 && !currentBlock())) {
      pasteAs(() => pastePlain(e));
      return;
    }
    if (filled.length < 2) {
      e.preventDefault();
      pasteAs(() => document.execCommand("insertText", false, filled[0] ?? ""));
      return;
    }
    e.preventDefault();
    if (!getSelection().isCollapsed) pasteAs(() => document.execCommand("delete"));
    const block = currentBlock();
    if (!block) {
      pasteAs(() => document.execCommand("insertText", false, text));
      return;
    }
    const range = getSelection().getRangeAt(0).cloneRange();
    range.setEnd(block, block.childNodes.length);
    const tail = range.extractContents();
    const blocks = seedLines(lines).map((b) => el("div", { class: "el-" + b.type }, b.text));
    const ownType = typeOf(block);
    if (trimWS(block.textContent)) block.after(...blocks);
    else {
      const [first, ...rest] = blocks;
      block.className = first.className;
      block.replaceChildren(...first.childNodes);
      block.after(...rest);
      blocks[0] = block;
    }
    const last = blocks[blocks.length - 1];
    if (trimWS(tail.textContent)) last.after(el("div", { class: "el-" + ownType }, tail));
    placeCaret(last, last.childNodes.length);
    updateElBar();
    saveScript(true);
  }

  // What a paste types in is read whole at the input it causes.
  function pasteAs(insert) {
    pasting = true;
    try {
      insert();
    } finally {
      pasting = false;
    }
  }

  function scriptWire(a) {
    a.addEventListener("keydown", onKey);
    a.addEventListener("input", (e) => {
      // Stray content can only be among the top-level nodes just changed or
      // put in, or be an area left empty.
      const changed = tracked?.area === a ? tracked.text.changedNodes() : null;
      if (!changed || !a.firstChild || [...changed].some((n) => n.parentNode === a && !isBlock(n))) normalizeScript(a);
      saveScript(pasting || readsWhole(e));
    });
    a.addEventListener("paste", onPaste);
  }

  // Turns the editor's text area and bar into the typed-block editor for `card`.
  function setUp(a, elBar, card) {
    const cfg = scriptCfg();
    a.classList.add("scripted");
    if (ws.CUR_TYPE === "scenario") a.classList.add("is-sp");
    a.replaceChildren(cleanFragment(scriptSeedHTML(card.full)));
    // Held in typed form from now on; stored with the next save of anything.
    card.full = a.innerHTML;
    track(a).prime();
    elBar.hidden = false;
    elBar.replaceChildren(
      ...cfg.order.map((type) => {
        const b = el("button", { type: "button", class: "elbtn", text: cfg.labels[type] });
        b.dataset.el = type;
        b.addEventListener("mousedown", (e) => e.preventDefault());
        b.addEventListener("click", () => setElType(type));
        return b;
      }),
      el("span", { class: "hint", text: HINT }),
    );
    scriptWire(a);
    setTimeout(updateElBar, 0);
  }

  // Once for the page: moving the caret anywhere relights the bar.
  document.addEventListener("selectionchange", () => {
    if (isScript()) updateElBar();
  });

  return { setUp, currentBlock, setElType, cycleEl, newBlockAfter, normalizeScript, saveScript, updateElBar };
}
