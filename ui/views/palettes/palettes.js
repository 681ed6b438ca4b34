// Palettes on screen: the body carries `pal-` + the palette id (the token
// tables in styles/palettes.css do the rest), and the preferences show one
// swatch per palette.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { PALETTES, currentPalette, setPalette } from "../../model/palettes.js";
import { tr } from "../../toolkit/i18n.js";

function applyPalette(id) {
  const body = document.body;
  for (const name of [...body.classList]) if (name.startsWith("pal-")) body.classList.remove(name);
  // An id with white space in it cannot be a class: the page keeps the default colours.
  if (!/\s/.test(id)) body.classList.add("pal-" + id);
}

// `grid` is the preferences' swatch grid.
export function mountPalettes(grid) {
  // Each swatch carries its palette's class, so it is painted in that
  // palette's colours whatever the page uses.
  function buildPalettes() {
    if (!grid) return;
    const current = currentPalette();
    grid.replaceChildren(
      ...PALETTES.map(({ id, name }) => {
        const swatch = document.createElement("button");
        swatch.type = "button";
        swatch.className = "sw pal-" + id + (id === current ? " cur" : "");
        swatch.dataset.pal = id;
        swatch.title = tr(name);
        const strip = document.createElement("span");
        strip.className = "sw-prev";
        strip.append(...[0, 1, 2].map(() => document.createElement("i")));
        const label = document.createElement("span");
        label.className = "sw-name";
        label.textContent = tr(name);
        swatch.append(strip, label);
        swatch.addEventListener("click", () => setPalette(id));
        return swatch;
      }),
    );
  }
  on(EV.PALETTE_CHANGED, ({ id }) => {
    applyPalette(id);
    buildPalettes();
  });
  on(EV.PREFS_OPENING, buildPalettes);
  return { buildPalettes };
}
