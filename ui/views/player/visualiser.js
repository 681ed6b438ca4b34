// The two visualisers' loops: the small spectrum in the display, which runs
// for the rest of the run once started, and the big tunnel under the
// playlist, which runs while its strip shows.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { BARS, drawBars, drawTunnel } from "./viz-draw.js";

const TOKENS = {
  bg: "--viz-bg",
  g0: "--viz-g0",
  g1: "--viz-g1",
  g2: "--viz-g2",
  g3: "--viz-g3",
  peak: "--viz-peak",
  bigBg: "--viz-big-bg",
  trail: "--viz-trail",
  wave: "--viz-wave",
};

// The strip unfolds over 0.28 s; the canvas is sized once it has.
const UNFOLD_MS = 300;

// `graph()` gives the audio graph or null; `initGraph()` creates it once;
// `paused()` tells whether the music is paused.
export function makeVisualisers(root, { graph, initGraph, paused, bigButton }) {
  const small = root.querySelector("#waViz");
  const strip = root.querySelector("#waBig");
  const big = root.querySelector("#waBigCv");
  const peaks = new Float64Array(BARS);
  const state = { shown: false, t: 0, wave: null, smallRunning: false, bigRunning: false };

  // The tokens are the same in every palette; read again only when it changes.
  let colours = null;
  const readColours = () => {
    const style = getComputedStyle(root);
    colours = Object.fromEntries(Object.entries(TOKENS).map(([k, token]) => [k, style.getPropertyValue(token).trim()]));
  };
  const palette = () => colours || (readColours(), colours);
  on(EV.PALETTE_CHANGED, () => (colours = null));

  function waDraw() {
    requestAnimationFrame(waDraw);
    const g = graph();
    const ctx = small?.getContext("2d");
    if (!ctx || !g) return;
    g.analyser.getByteFrequencyData(g.freq);
    drawBars(ctx, small.width, small.height, g.freq, peaks, palette());
  }

  function startSmall() {
    if (state.smallRunning) return;
    state.smallRunning = true;
    requestAnimationFrame(waDraw);
  }

  function sizeBig() {
    const box = big.getBoundingClientRect();
    big.width = Math.max(2, Math.round(box.width));
    big.height = Math.max(2, Math.round(box.height));
    const ctx = big.getContext("2d");
    ctx.fillStyle = palette().bigBg;
    ctx.fillRect(0, 0, big.width, big.height);
  }

  function bigDraw() {
    if (!state.shown) {
      state.bigRunning = false;
      return;
    }
    requestAnimationFrame(bigDraw);
    const ctx = big.getContext("2d");
    const [W, H] = [big.width, big.height];
    if (!ctx || !W || !H) return;
    state.t += 1;
    const g = graph();
    const freq = g ? g.freq : null;
    if (g) {
      g.analyser.getByteFrequencyData(g.freq);
      if (state.wave) g.analyser.getByteTimeDomainData(state.wave);
    }
    drawTunnel(ctx, W, H, { t: state.t, idle: !g || paused(), freq, wave: state.wave }, palette());
  }

  function waBigToggle() {
    state.shown = !state.shown;
    strip.classList.toggle("on", state.shown);
    bigButton?.classList.toggle("on", state.shown);
    if (!state.shown) return;
    initGraph();
    const g = graph();
    if (g?.ctx.state === "suspended") g.ctx.resume().catch(() => {});
    setTimeout(() => {
      // Folded again meanwhile: the last picture stays as it was.
      if (!state.shown) return;
      sizeBig();
      const now = graph();
      if (now && !state.wave) state.wave = new Uint8Array(now.analyser.fftSize);
      // One loop at a time, however quickly the strip is toggled.
      if (state.bigRunning) return;
      state.bigRunning = true;
      requestAnimationFrame(bigDraw);
    }, UNFOLD_MS);
  }

  addEventListener("resize", () => {
    if (state.shown) sizeBig();
  });

  return { startSmall, waBigToggle, sizeBig, bigShown: () => state.shown, frameCount: () => state.t };
}
