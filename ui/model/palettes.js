// The six palettes and the author's choice among them.
import * as kv from "../platform/kv.js";
import { KEY as STORED } from "../platform/keys.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";

export const PALETTES = [
  { id: "encre", name: "Encre", kind: "night" },
  { id: "ardoise", name: "Ardoise", kind: "night" },
  { id: "foret", name: "Forêt", kind: "night" },
  { id: "papier", name: "Papier", kind: "day" },
  { id: "agrumes", name: "Agrumes", kind: "day" },
  { id: "brume", name: "Brume", kind: "day" },
];

export const DEFAULT_PALETTE = "encre";
const KEY = STORED.palette;

export const currentPalette = () => kv.getItem(KEY) || DEFAULT_PALETTE;

// The stored choice; a workspace from before palettes kept only light or dark.
export function storedPalette() {
  const id = kv.getItem(KEY);
  if (id) return id;
  return kv.getItem(STORED.theme) === "light" ? "brume" : DEFAULT_PALETTE;
}

export function setPalette(id) {
  const value = String(id);
  kv.setItem(KEY, value);
  emit(EV.PALETTE_CHANGED, { id: value });
}
