// The interface is written in French; other languages are dictionaries of
// exact French texts. Only what is displayed is translated, never stored data.
import * as kv from "../platform/kv.js";
import { KEY } from "../platform/keys.js";
import { EN } from "./i18n-en.js";
import { EN_PATTERNS, EN_REGIONS } from "./i18n-en-regions.js";

// The base entries first: where a region repeats a key or a translation,
// the base entry is the one kept.
const BASE_KEYS = new Set(EN.map(([fr]) => fr));
const DICTS = { en: new Map([...EN, ...EN_REGIONS.filter(([fr]) => !BASE_KEYS.has(fr))]) };
const PATTERNS = { en: EN_PATTERNS };

// Translation → French key; the first key wins when two share a translation.
const REVERSE = Object.fromEntries(
  Object.entries(DICTS).map(([code, dict]) => {
    const back = new Map();
    for (const [fr, other] of dict) if (!back.has(other)) back.set(other, fr);
    return [code, back];
  }),
);

export const LANGS = ["fr", ...Object.keys(DICTS)];
const available = (code) => LANGS.includes(code);

function startLang() {
  let stored;
  try {
    stored = kv.getItem(KEY.language);
  } catch {
    return "fr";
  }
  if (available(stored)) return stored;
  const ua = String(globalThis.navigator?.language || "fr").slice(0, 2).toLowerCase();
  return available(ua) ? ua : "fr";
}

// Decided when this module is first evaluated, before start-up draws anything.
export let LANG = startLang();

const langApplied = new Set();
let rebuiltFor = null; // the language the listeners last rebuilt their content in

// Parts whose content depends on the language (the help text) rebuild it here.
export function onLangApplied(fn) {
  langApplied.add(fn);
  rebuiltFor = null;
}

export function tr(text) {
  if (text == null || LANG === "fr") return text;
  const dict = DICTS[LANG];
  if (!dict) return text;
  const whole = String(text);
  const key = whole.trim();
  let translated = dict.get(key);
  if (translated === undefined) {
    const rule = (PATTERNS[LANG] || []).find(([re]) => re.test(key));
    if (!rule) return text;
    translated = key.replace(rule[0], rule[1]);
  }
  return whole.replace(key, () => translated);
}

const SKIPPED = new Set(["SCRIPT", "STYLE", "TEXTAREA", "INPUT"]);
// Regions marked data-notr hold words that are not the interface's own.
const untouchable = (el) => SKIPPED.has(el.tagName) || el.isContentEditable || el.hasAttribute("data-notr");

function insideUntouchable(node) {
  for (let el = node.parentElement; el; el = el.parentElement) if (untouchable(el)) return true;
  return false;
}

function sweepText(region, map) {
  if (untouchable(region) || insideUntouchable(region)) return;
  // The author's own text (fields, editable content) is never walked into.
  const walker = document.createTreeWalker(region, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
    acceptNode: (n) =>
      n.nodeType === Node.TEXT_NODE
        ? NodeFilter.FILTER_ACCEPT
        : untouchable(n)
          ? NodeFilter.FILTER_REJECT
          : NodeFilter.FILTER_SKIP,
  });
  const nodes = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
  for (const node of nodes) {
    const text = node.nodeValue;
    if (!text) continue;
    const key = text.trim();
    if (!key) continue;
    const value = map.get(key);
    if (value !== undefined && value !== key) node.nodeValue = text.replace(key, () => value);
  }
}

function sweepAttribute(region, name, map) {
  if (!region.querySelectorAll) return;
  for (const el of region.querySelectorAll(`[${name}]`)) {
    const value = map.get(el.getAttribute(name).trim());
    if (value !== undefined) el.setAttribute(name, value);
  }
}

// Replaces, inside the region, every displayed text and placeholder/title
// whose whole trimmed content is a key of the map. A failing pass is given up
// alone; the page stays usable, partly translated.
export function _sweep(region, map) {
  if (!region || !map) return;
  const passes = [
    () => sweepText(region, map),
    () => sweepAttribute(region, "placeholder", map),
    () => sweepAttribute(region, "title", map),
  ];
  for (const pass of passes) {
    try {
      pass();
    } catch {
      // the other passes still run
    }
  }
}

export function applyLang(region) {
  const root = region || document.body;
  if (LANG !== "fr" && DICTS[LANG]) _sweep(root, DICTS[LANG]);
  const button = document.getElementById("langBtn");
  // The button names the language a click switches to.
  // Written only when they change: the root's language restyles the whole
  // page, and the timeline sweeps its cards at every keystroke.
  const label = button && (button.querySelector("b") || button);
  const next = LANG === "en" ? "FR" : "EN";
  if (label && label.textContent !== next) label.textContent = next;
  if (document.documentElement.lang !== LANG) document.documentElement.lang = LANG;
  // Content that depends only on the language is rebuilt when the language
  // is new to it.
  if (rebuiltFor === LANG) return;
  rebuiltFor = LANG;
  for (const fn of langApplied) {
    try {
      fn(LANG);
    } catch {
      // a region that cannot rebuild keeps its previous text
    }
  }
}

export function setLang(code) {
  if (code === LANG || !available(code)) return;
  // Back to French first, so the next dictionary finds its keys.
  if (LANG !== "fr" && REVERSE[LANG]) _sweep(document.body, REVERSE[LANG]);
  LANG = code;
  try {
    kv.setItem(KEY.language, code).catch(() => {});
  } catch {
    // not remembered; the switch still holds for this run
  }
  applyLang(document.body);
}

export function toggleLang() {
  setLang(LANG === "en" ? "fr" : "en");
}

