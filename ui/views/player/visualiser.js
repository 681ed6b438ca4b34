// The two visualisers' loops: the small spectrum in the display, which runs
// for the rest of the run once started, and the big tunnel under the
// playlist, which runs while its strip shows. Both rest while the window is
// away (minimised, hidden, or left for another window a while) and take up
// again when it comes back; the small one also rests once its bars lie
// still at their floor with the music paused, until the music plays again.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { isAwake } from "../../platform/presence.js";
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
// `paused()` tells whether the music is paused; `rested()` is told when the
// spectrum comes to rest.
export function makeVisualisers(root, { graph, initGraph, paused, bigButton, rested = () => {} }) {
  const small = root.querySelector("#waViz");
  const strip = root.querySelector("#waBig");
  const big = root.querySelector("#waBigCv");
  const peaks = new Float64Array(BARS);
  // `sized`: the strip has unfolded and its surface is ready.
  const state = { shown: false, sized: false, t: 0, wave: null, smallRunning: false, bigRunning: false };

  // The tokens are the same in every palette; read again only when it changes.
  let colours = null;
  const readColours = () => {
    const style = getComputedStyle(root);
    colours = Object.fromEntries(Object.entries(TOKENS).map(([k, token]) => [k, style.getPropertyValue(token).trim()]));
  };
  const palette = () => colours || (readColours(), colours);
  on(EV.PALETTE_CHANGED, () => (colours = null));

  // Paused, every bar and peak at its 1 px floor: each further frame would
  // draw the very same picture.
  const still = (freq) => paused() && freq.subarray(1, BARS + 1).every((b) => b === 0) && peaks.every((p) => p <= 1);

  function waDraw() {
    frames.small = requestAnimationFrame(waDraw);
    const g = graph();
    const ctx = small?.getContext("2d");
    if (!ctx || !g) return;
    g.analyser.getByteFrequencyData(g.freq);
    drawBars(ctx, small.width, small.height, g.freq, peaks, palette());
    if (still(g.freq)) {
      stop("small");
      rested();
    }
  }

  // The next frame asked for by each loop, while it runs.
  const frames = { small: 0, big: 0 };
  function stop(which) {
    cancelAnimationFrame(frames[which]);
    state[which + "Running"] = false;
  }

  function startSmall() {
    if (state.smallRunning || !graph() || !isAwake()) return;
    state.smallRunning = true;
    frames.small = requestAnimationFrame(waDraw);
  }

  function startBig() {
    // One loop at a time, however quickly the strip is toggled.
    if (state.bigRunning || !state.shown || !isAwake()) return;
    state.bigRunning = true;
    frames.big = requestAnimationFrame(bigDraw);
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
    frames.big = requestAnimationFrame(bigDraw);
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
    state.sized = false;
    strip.classList.toggle("on", state.shown);
    bigButton?.classList.toggle("on", state.shown);
    if (!state.shown) return;
    initGraph();
    const g = graph();
    if (g?.ctx.state === "suspended") g.ctx.resume().catch(() => {});
    startSmall(); // resting, it suspends the output again once the music is found paused
    setTimeout(() => {
      // Folded again meanwhile: the last picture stays as it was.
      if (!state.shown) return;
      sizeBig();
      const now = graph();
      if (now && !state.wave) state.wave = new Uint8Array(now.analyser.fftSize);
      state.sized = true;
      startBig();
    }, UNFOLD_MS);
  }

  // Away, both loops stop; back on the screen, each goes on from its last picture.
  on(EV.PRESENCE_CHANGED, ({ awake }) => {
    if (!awake) {
      stop("small");
      stop("big");
      return;
    }
    startSmall();
    if (state.sized) startBig();
  });

  addEventListener("resize", () => {
    if (state.shown) sizeBig();
  });

  return {
    startSmall,
    waBigToggle,
    sizeBig,
    bigShown: () => state.shown,
    frameCount: () => state.t,
    running: () => ({ small: state.smallRunning, big: state.bigRunning }),
  };
}
