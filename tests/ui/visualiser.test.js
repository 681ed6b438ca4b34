// The visualisers' drawing rules, checked on a canvas that records what is
// drawn: the spectrum's bars and falling peaks, the tunnel's rays, feedback
// and waveform ring.
import assert from "node:assert/strict";
import { test } from "node:test";
import { drawBars, drawTunnel, levels } from "../../ui/views/player/viz-draw.js";

const STYLE = ["fillStyle", "strokeStyle", "lineWidth", "globalAlpha", "globalCompositeOperation"];

// A 2D context that keeps every call with the drawing state it was made in.
function recordedCanvas(width, height) {
  const ops = [];
  const state = { fillStyle: "#000", strokeStyle: "#000", lineWidth: 1, globalAlpha: 1, globalCompositeOperation: "source-over" };
  const saved = [];
  const record = (op, args) => {
    const entry = { op, args };
    for (const k of STYLE) entry[k] = state[k];
    ops.push(entry);
  };
  const ctx = {
    canvas: { width, height },
    ops,
    save: () => (record("save", []), saved.push({ ...state })),
    restore: () => (record("restore", []), Object.assign(state, saved.pop())),
    createLinearGradient: (...args) => {
      const gradient = { args, stops: [] };
      gradient.addColorStop = (at, colour) => gradient.stops.push([at, colour]);
      return gradient;
    },
  };
  for (const op of ["fillRect", "translate", "rotate", "scale", "drawImage", "beginPath", "moveTo", "lineTo", "arc", "stroke", "fill", "closePath"])
    ctx[op] = (...args) => record(op, args);
  for (const k of STYLE) Object.defineProperty(ctx, k, { get: () => state[k], set: (v) => (state[k] = v) });
  return ctx;
}

const COLOURS = {
  bg: "#000",
  g0: "#1c6b2c",
  g1: "#7dff3a",
  g2: "#e8e21f",
  g3: "#e8541f",
  peak: "#bfffcf",
  trail: "rgba(3,8,3,0.15)",
  wave: "rgba(180,255,150,0.5)",
};

const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a} ≠ ${b}`);

// Rays as drawn: the segment's ends, its stroke and the disc at its tip.
function rays(ops) {
  const out = [];
  for (let k = 0; k < ops.length; k++) {
    if (ops[k].op !== "moveTo" || ops[k + 1]?.op !== "lineTo" || ops[k + 2]?.op !== "stroke") continue;
    const arc = ops.slice(k + 3).find((o) => o.op === "arc");
    out.push({ from: ops[k].args, to: ops[k + 1].args, stroke: ops[k + 2], disc: arc });
  }
  return out;
}

test("spectrum: 16 bars from bins 1–16 on the background, a floor of 1 px, peaks that fall 1.4 px a frame", () => {
  const [W, H] = [84, 40];
  const freq = new Uint8Array(32).fill(255);
  freq[0] = 0;
  freq[2] = 0; // bar 1 sits on its floor
  freq[9] = 51; // bar 8 at a fifth
  const peaks = new Float64Array(16);
  let ctx = recordedCanvas(W, H);
  drawBars(ctx, W, H, freq, peaks, COLOURS);

  const [clear, ...rest] = ctx.ops;
  assert.deepEqual([clear.op, clear.args, clear.fillStyle], ["fillRect", [0, 0, W, H], "#000"]);
  const bars = rest.filter((o) => o.op === "fillRect" && typeof o.fillStyle === "object");
  const marks = rest.filter((o) => o.op === "fillRect" && o.fillStyle === COLOURS.peak);
  assert.equal(bars.length, 16);
  assert.equal(marks.length, 16);
  const gradient = bars[0].fillStyle;
  assert.deepEqual(gradient.args, [0, H, 0, 0], "from the bottom edge to the top");
  assert.deepEqual(gradient.stops, [[0, COLOURS.g0], [0.5, COLOURS.g1], [0.8, COLOURS.g2], [1, COLOURS.g3]]);
  const bw = W / 16;
  bars.forEach((b, i) => {
    near(b.args[0], i * bw + 0.5, `bar ${i} x`);
    near(b.args[2], bw - 1.2, `bar ${i} width`);
  });
  const heights = bars.map((b) => b.args[3]);
  assert.equal(heights[0], H - 2, "a full bin fills the height less 2 px");
  assert.equal(heights[1], 1, "an empty bin keeps a 1 px floor");
  near(heights[8], 0.2 * (H - 2), "bin 9 at a fifth");
  bars.forEach((b, i) => near(b.args[1], H - heights[i], `bar ${i} stands on the bottom`));
  marks.forEach((m, i) => {
    assert.equal(m.args[3], 1);
    near(m.args[1], H - Math.min(H, heights[i]) - 1, `peak ${i} sits on its bar`);
  });

  // Silence: bars drop to the floor at once, peaks fall 1.4 px per frame down to it.
  freq.fill(0);
  for (let frame = 1; frame <= 3; frame++) {
    ctx = recordedCanvas(W, H);
    drawBars(ctx, W, H, freq, peaks, COLOURS);
    const top = ctx.ops.filter((o) => o.fillStyle === COLOURS.peak)[0].args[1];
    near(top, H - (H - 2 - 1.4 * frame) - 1, `peak 0 after ${frame} frames`);
  }
  assert.equal(peaks[1], 1, "a peak on the floor stays there");
});

test("tunnel, full-scale spectrum: 32 rays of 0.50 R from a 0.07 R hub, hue 170, lightness 87 %", () => {
  const [W, H] = [400, 230];
  const [cx, cy, R] = [200, 115, 230];
  const t = 10;
  const ctx = recordedCanvas(W, H);
  drawTunnel(ctx, W, H, { t, idle: false, freq: new Uint8Array(32).fill(255), wave: null }, COLOURS);
  const drawn = rays(ctx.ops);
  assert.equal(drawn.length, 32);
  drawn.forEach((ray, i) => {
    const a = (2 * Math.PI * i) / 32 + 0.01 * t;
    near(ray.from[0], cx + 0.07 * R * Math.cos(a), `ray ${i} hub x`);
    near(ray.from[1], cy + 0.07 * R * Math.sin(a), `ray ${i} hub y`);
    near(Math.hypot(ray.to[0] - ray.from[0], ray.to[1] - ray.from[1]), 0.5 * R, `ray ${i} length`);
    assert.equal(ray.stroke.strokeStyle, "hsla(170, 100%, 87%, 0.55)");
    near(ray.stroke.lineWidth, 4.6, "line width");
    assert.equal(ray.stroke.globalCompositeOperation, "lighter");
    assert.deepEqual(ray.disc.args.slice(0, 2), ray.to, "a disc at the tip");
    near(ray.disc.args[2], 4.3, "disc radius");
    assert.equal(ctx.ops[ctx.ops.indexOf(ray.disc) + 1].fillStyle, "hsla(170, 100%, 72%, 0.85)");
  });
  // Angles turn clockwise on screen: a quarter turn on points straight down.
  const quarter = drawn[8];
  near(quarter.to[0], cx + 0.57 * R * Math.cos(Math.PI / 2 + 0.1), "ray 8 x");
  assert.ok(quarter.to[1] > cy + 0.5 * R, "ray 8 points down");
  assert.equal(ctx.ops.at(-1).globalCompositeOperation, "lighter");
  assert.equal(ctx.globalCompositeOperation, "source-over", "normal blending afterwards");
});

test("tunnel feedback: the last picture at 0.9, turned by the treble and enlarged by the bass, then faded", () => {
  const [W, H] = [300, 200];
  const freq = new Uint8Array(32);
  freq.fill(255, 0, 4); // bass full
  freq.fill(102, 26); // treble at 0.4
  const ctx = recordedCanvas(W, H);
  drawTunnel(ctx, W, H, { t: 3, idle: false, freq, wave: null }, COLOURS);
  const ops = ctx.ops.map((o) => o.op);
  const copy = ops.indexOf("drawImage");
  assert.deepEqual(ops.slice(0, copy + 2), ["save", "translate", "rotate", "scale", "translate", "drawImage", "restore"]);
  const [, translate, rotate, scale, back, image] = ctx.ops;
  assert.deepEqual([translate.args, back.args], [[150, 100], [-150, -100]], "about the centre");
  near(rotate.args[0], 0.004 + 0.02 * 0.4, "turn");
  near(scale.args[0], 1.015 + 0.06, "zoom x");
  near(scale.args[1], 1.015 + 0.06, "zoom y");
  assert.deepEqual([image.args, image.globalAlpha], [[ctx.canvas, 0, 0], 0.9]);
  const fade = ctx.ops[copy + 2];
  assert.deepEqual([fade.op, fade.args, fade.fillStyle, fade.globalAlpha], ["fillRect", [0, 0, W, H], COLOURS.trail, 1]);
  const { bass, treble } = levels(3, false, freq);
  assert.deepEqual([bass, treble], [1, 0.4]);
});

test("tunnel at rest: a breathing ring of 32 rays with an analyser, 24 without, and no waveform", () => {
  const wave = new Uint8Array(64).fill(200);
  for (const [freq, n] of [
    [new Uint8Array(32).fill(255), 32],
    [null, 24],
  ]) {
    const t = 40;
    const ctx = recordedCanvas(200, 200);
    drawTunnel(ctx, 200, 200, { t, idle: true, freq, wave }, COLOURS);
    const drawn = rays(ctx.ops);
    assert.equal(drawn.length, n);
    drawn.forEach((ray, i) => {
      const v = 0.13 + 0.13 * Math.sin(0.05 * t + 0.55 * i);
      near(Math.hypot(ray.to[0] - 100, ray.to[1] - 100), 0.07 * 200 + 0.46 * 200 * v + 0.04 * 200, `ray ${i} of ${n}`);
    });
    assert.equal(ctx.ops.filter((o) => o.op === "closePath").length, 0, "no waveform ring at rest");
    near(ctx.ops.find((o) => o.op === "scale").args[0], 1.015 + 0.06 * (0.1 + 0.06 * Math.sin(0.04 * t)), "breathing zoom");
    near(ctx.ops.find((o) => o.op === "rotate").args[0], 0.004 + 0.02 * 0.08, "resting turn");
  }
});

test("tunnel waveform: a closed ring through the 64 samples around 0.30 R", () => {
  const [W, H] = [500, 230];
  const wave = Uint8Array.from({ length: 64 }, (_, j) => (j % 2 ? 192 : 128));
  const ctx = recordedCanvas(W, H);
  drawTunnel(ctx, W, H, { t: 1, idle: false, freq: new Uint8Array(32), wave }, COLOURS);
  const close = ctx.ops.findIndex((o) => o.op === "closePath");
  const points = ctx.ops.slice(close - 64, close);
  assert.deepEqual([points[0].op, ...new Set(points.slice(1).map((p) => p.op))], ["moveTo", "lineTo"]);
  points.forEach((p, j) => {
    const r = 0.3 * H + ((wave[j] - 128) / 128) * 0.1 * H;
    const a = (2 * Math.PI * j) / 64;
    near(p.args[0], W / 2 + r * Math.cos(a), `sample ${j} x`);
    near(p.args[1], H / 2 + r * Math.sin(a), `sample ${j} y`);
  });
  const stroke = ctx.ops[close + 1];
  assert.deepEqual([stroke.op, stroke.strokeStyle, stroke.lineWidth], ["stroke", COLOURS.wave, 1.2]);
});
