// Contrast as an author's eye gets it, from the page's computed styles:
// each text (or glyph) against every colour its background can show behind it.
import { until } from "./harness.js";

// Runs in the page. `specs`: [label, selector, kind] where kind is "text"
// (4.5:1, or 3:1 when large), "icon" (3:1) or "tokens" (a hover state: the
// selector's element gives the context of two colour tokens, fg and bg).
const PAGE_SCRIPT = `
const specs = arguments[0];
const parse = (s) => {
  if (/^\\s*transparent\\s*$/.test(s)) return [0, 0, 0, 0];
  const m = /rgba?\\(([^)]*)\\)/.exec(s);
  if (!m) return null;
  const p = m[1].split(/[\\s,\\/]+/).filter(Boolean).map(Number);
  return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
};
// Every colour stop of every gradient layer ("transparent" included).
const stops = (image) => (image.match(/rgba?\\([^)]*\\)|\\btransparent\\b/g) || []).map(parse);
const over = (f, b) => [0, 1, 2].map((i) => f[i] * f[3] + b[i] * (1 - f[3])).concat(1);
const channel = (x) => ((x /= 255) <= 0.04045 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4);
const lum = (c) => 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
const ratio = (a, b) => { const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
const css = (c) => 'rgb(' + c.slice(0, 3).map(Math.round).join(', ') + ')';

// The colours that can show behind an element: walk up to the first opaque
// background, then lay every translucent layer met on the way over it.
function backdrops(el) {
  const layers = [];
  let opaque = false;
  let alpha = 1;
  for (let n = el; n && !opaque; n = n.parentElement) {
    const cs = getComputedStyle(n);
    // A sized image is a small drawing (a drop-down's arrow), not the backdrop.
    const sized = !/^auto( auto)?$/.test(cs.backgroundSize);
    const image = sized ? [] : stops(cs.backgroundImage);
    if (image.length) {
      layers.push(image);
      if (image.every((c) => c[3] === 1)) { opaque = true; break; }
    }
    const colour = parse(cs.backgroundColor);
    if (colour && colour[3] > 0) {
      layers.push([colour]);
      if (colour[3] === 1) { opaque = true; break; }
    }
    alpha *= Number(cs.opacity);
  }
  let under = opaque ? layers.pop() : [[255, 255, 255, 1]];
  for (const layer of layers.reverse()) under = layer.flatMap((top) => under.map((b) => over(top, b)));
  const seen = new Map(under.map((c) => [css(c), c]));
  return { colours: [...seen.values()], alpha };
}

const probe = document.createElement('span');
probe.hidden = true;
function token(el, name) {
  (el.parentElement || document.body).append(probe);
  probe.style.color = getComputedStyle(el).getPropertyValue(name).trim();
  const c = parse(getComputedStyle(probe).color);
  probe.remove();
  return c;
}

const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
const out = [];
for (const [label, selector, kind, fgToken, bgToken] of specs) {
  const nodes = [...document.querySelectorAll(selector)].filter(shown);
  if (!nodes.length) { out.push({ label, selector, missing: true }); continue; }
  for (const el of nodes) {
    const cs = getComputedStyle(el);
    const size = parseFloat(cs.fontSize);
    const bold = Number(cs.fontWeight) >= 700;
    let fg, bgs;
    if (kind === 'tokens') {
      const back = token(el, bgToken);
      fg = over(token(el, fgToken), back);
      bgs = [back];
    } else {
      const { colours, alpha } = backdrops(el);
      const c = parse(cs.color);
      c[3] *= alpha;
      bgs = colours;
      fg = c;
    }
    const ratios = bgs.map((b) => ratio(over(fg, b), b));
    const large = size >= 24 || (bold && size >= 18.66);
    out.push({
      label, selector,
      text: (el.value || el.textContent || '').trim().slice(0, 24),
      fg: css(fg), alpha: Math.round(fg[3] * 100) / 100,
      bg: bgs.map(css),
      ratio: Math.round(Math.min(...ratios) * 100) / 100,
      need: kind === 'icon' || (kind === 'text' && large) ? 3 : 4.5,
    });
  }
}
return out;
`;

// Colours ease from one palette to the next: measured once they have arrived.
export async function measureContrast(app, specs) {
  await until(
    () => app.exec("return document.getAnimations().every((a) => !(a instanceof CSSTransition) || a.playState !== 'running')"),
    "colour transitions never ended",
  );
  return app.exec(PAGE_SCRIPT, specs);
}

// One line per measured element, for the test's message.
export const describe = (r) =>
  r.missing
    ? `${r.label}: nothing shown for ${r.selector}`
    : `${r.label} "${r.text}": ${r.ratio} < ${r.need} (${r.fg}${r.alpha < 1 ? " at " + r.alpha : ""} on ${r.bg.join(" | ")})`;
