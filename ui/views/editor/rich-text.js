// The editor's rich-text area: what it loads, what it stores and what a
// paste brings in. A stored text is the area's markup by construction (plain
// texts are converted where they come in): it is never guessed at here.
import { holdsEditorTag } from "../../model/text-form.js";

const BLOCKS = new Set(["DIV", "P", "LI", "UL", "OL", "H1", "H2", "H3", "H4", "H5", "H6", "BLOCKQUOTE", "PRE", "TABLE"]);
const DROPPED = new Set([
  ...["SCRIPT", "STYLE", "IFRAME", "OBJECT", "EMBED", "LINK", "META", "BASE", "TEMPLATE", "NOSCRIPT", "FRAME", "FRAMESET"],
  ...["IMG", "PICTURE", "SOURCE", "VIDEO", "AUDIO", "TRACK", "CANVAS", "FORM", "INPUT", "BUTTON", "TEXTAREA", "SELECT"],
]);
const KEPT_ATTRS = new Set(["style", "class", "dir", "lang"]);
// Only what editing itself writes: anything else in a style (a background
// image, a fixed position) could fetch from outside or cover the editor.
const KEPT_STYLES = ["font-weight", "font-style", "text-decoration", "background-color"];

function keepEditingStyles(node) {
  if (!node.hasAttribute("style")) return;
  const kept = [];
  for (const name of KEPT_STYLES) {
    const value = node.style.getPropertyValue(name);
    if (value && !/url\s*\(/i.test(value)) kept.push(`${name}: ${value};`);
  }
  if (kept.length) node.setAttribute("style", kept.join(" "));
  else node.removeAttribute("style");
}

// A stored text can come from an imported file: it is parsed inert and
// anything that could run or fetch is taken out before it reaches the page.
export function cleanFragment(html) {
  const tpl = document.createElement("template");
  tpl.innerHTML = html;
  const walk = (parent) => {
    for (const node of [...parent.childNodes]) {
      if (node.nodeType === Node.COMMENT_NODE) node.remove();
      if (node.nodeType !== Node.ELEMENT_NODE) continue;
      if (DROPPED.has(node.nodeName) || node.namespaceURI !== "http://www.w3.org/1999/xhtml") {
        node.remove();
        continue;
      }
      for (const attr of [...node.attributes]) if (!KEPT_ATTRS.has(attr.name.toLowerCase())) node.removeAttribute(attr.name);
      keepEditingStyles(node);
      walk(node);
    }
  };
  walk(tpl.content);
  return tpl.content;
}

export function loadFull(area, full) {
  area.replaceChildren(cleanFragment(String(full ?? "")));
}

const outer = (node) => (node.nodeType === Node.ELEMENT_NODE ? node.outerHTML : textMarkup(node));

function textMarkup(node) {
  if (node.nodeType !== Node.TEXT_NODE) return "";
  const box = document.createElement("span");
  box.textContent = node.data;
  return box.innerHTML;
}

// The area's content as stored markup. Two shapes are written differently
// from the live DOM: text typed before the first block (the area writes the
// first line bare, then one div per line) is put in a div of its own, so it
// stays a line apart; and content without any tag the editors write is put
// in a div too: a stored text always holds one, so it is never taken for a
// plain text of an older version and converted again.
export function storedFull(area) {
  const html = area.innerHTML;
  if (!html) return "";
  const nodes = [...area.childNodes];
  const hasBlock = nodes.some((n) => BLOCKS.has(n.nodeName));
  if (!hasBlock) return holdsEditorTag(html) ? html : "<div>" + html + "</div>";
  let out = "";
  let run = "";
  for (const node of nodes) {
    if (BLOCKS.has(node.nodeName)) {
      if (run) out += "<div>" + run + "</div>";
      run = "";
      out += outer(node);
    } else {
      run += outer(node);
    }
  }
  if (run) out += "<div>" + run + "</div>";
  return holdsEditorTag(out) ? out : "<div>" + out + "</div>";
}

// Pasting brings the clipboard's plain text only, whatever the project type.
// A vertical tab is a word processor's line break: it becomes one here.
export function pastePlain(e) {
  e.preventDefault();
  const text = (e.clipboardData?.getData("text/plain") ?? "").replace(/\v/g, "\n");
  document.execCommand("insertText", false, text);
}
