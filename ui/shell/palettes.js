// Colour palettes: the body carries `pal-` + the palette id and the token
// tables in styles/palettes.css do the rest.
import * as kv from "../platform/kv.js";
import { paintFocus } from "../desk/focus.js";

export const PALETTES = [
  { id: "encre", name: "Encre", kind: "night" },
  { id: "ardoise", name: "Ardoise", kind: "night" },
  { id: "foret", name: "Forêt", kind: "night" },
  { id: "papier", name: "Papier", kind: "day" },
  { id: "agrumes", name: "Agrumes", kind: "day" },
  { id: "brume", name: "Brume", kind: "day" },
];
const DEFAULT_PALETTE = "encre";
const KEY = "qelm:palette";

export function setPalette(id) {
  id = String(id);
  const body = document.body;
  for (const name of [...body.classList]) if (name.startsWith("pal-")) body.classList.remove(name);
  // An id with white space in it cannot be a class: the page keeps the default colours.
  if (!/\s/.test(id)) body.classList.add("pal-" + id);
  kv.setItem(KEY, id);
  buildPalettes();
  paintFocus();
}

// One swatch per palette, each carrying its palette's class so that it is
// painted in that palette's colours whatever the page uses.
export function buildPalettes() {
  const grid = document.getElementById("palGrid");
  if (!grid) return;
  const current = kv.getItem(KEY) || DEFAULT_PALETTE;
  grid.replaceChildren(
    ...PALETTES.map(({ id, name }) => {
      const swatch = document.createElement("button");
      swatch.type = "button";
      swatch.className = "sw pal-" + id + (id === current ? " cur" : "");
      swatch.dataset.pal = id;
      swatch.title = name;
      const strip = document.createElement("span");
      strip.className = "sw-prev";
      strip.append(...[0, 1, 2].map(() => document.createElement("i")));
      const label = document.createElement("span");
      label.className = "sw-name";
      label.textContent = name;
      swatch.append(strip, label);
      swatch.addEventListener("click", () => setPalette(id));
      return swatch;
    }),
  );
}

export function initSettings() {
  let id = kv.getItem(KEY);
  if (!id) id = kv.getItem("qelm:theme") === "light" ? "brume" : DEFAULT_PALETTE;
  setPalette(id);
  paintFocus();
}
