// One frame of each visualiser, drawn on the 2D context it is given. Nothing
// here reads the page: the colours and the analyser's bytes come in.

export const BARS = 16;
export const PEAK_FALL = 1.4;

// Small spectrum: 16 bars from bins 1–16 with falling peak marks. `peaks`
// (one per bar) is kept by the caller between frames.
export function drawBars(ctx, W, H, freq, peaks, colours) {
  ctx.fillStyle = colours.bg;
  ctx.fillRect(0, 0, W, H);
  const gradient = ctx.createLinearGradient(0, H, 0, 0);
  gradient.addColorStop(0, colours.g0);
  gradient.addColorStop(0.5, colours.g1);
  gradient.addColorStop(0.8, colours.g2);
  gradient.addColorStop(1, colours.g3);
  const bw = W / BARS;
  for (let i = 0; i < BARS; i++) {
    const v = (freq[i + 1] || 0) / 255;
    const h = Math.max(1, v * (H - 2));
    const x = i * bw + 0.5;
    ctx.fillStyle = gradient;
    ctx.fillRect(x, H - h, bw - 1.2, h);
    peaks[i] = Math.max(peaks[i] - PEAK_FALL, h);
    ctx.fillStyle = colours.peak;
    ctx.fillRect(x, H - Math.min(H, peaks[i]) - 1, bw - 1.2, 1);
  }
}

const mean = (bytes, from, to) => {
  let sum = 0;
  for (let i = from; i < to; i++) sum += bytes[i];
  return sum / ((to - from) * 255);
};

// Bass and treble levels, 0–1: the analyser's lowest four bins and last six,
// or a slow breath when there is nothing to listen to.
export function levels(t, idle, freq) {
  if (idle) return { bass: 0.1 + 0.06 * Math.sin(0.04 * t), treble: 0.08 };
  return { bass: mean(freq, 0, 4), treble: mean(freq, freq.length - 6, freq.length) };
}

// The tunnel: the last picture turned, enlarged and faded, then a ring of rays
// that follow the spectrum and, while music plays, the waveform as a ring.
// `frame`: { t, idle, freq (null without analyser), wave (null until allocated) }.
export function drawTunnel(ctx, W, H, frame, colours) {
  const { t, idle, freq, wave } = frame;
  const { bass, treble } = levels(t, idle, freq);
  const cx = W / 2;
  const cy = H / 2;

  const z = 1.015 + 0.06 * bass;
  ctx.save();
  ctx.globalAlpha = 0.9;
  ctx.translate(cx, cy);
  ctx.rotate(0.004 + 0.02 * treble);
  ctx.scale(z, z);
  ctx.translate(-cx, -cy);
  ctx.drawImage(ctx.canvas, 0, 0);
  ctx.restore();

  ctx.fillStyle = colours.trail;
  ctx.fillRect(0, 0, W, H);

  const R = Math.min(W, H);
  const N = freq ? freq.length : 24;
  ctx.globalCompositeOperation = "lighter";
  for (let i = 0; i < N; i++) {
    const v = idle ? 0.13 + 0.13 * Math.sin(0.05 * t + 0.55 * i) : freq[i] / 255;
    const a = (2 * Math.PI * i) / N + 0.01 * t;
    const r0 = 0.07 * R;
    const r1 = r0 + 0.46 * R * v + 0.04 * R;
    const hue = 100 + 70 * v;
    const [cos, sin] = [Math.cos(a), Math.sin(a)];
    ctx.strokeStyle = `hsla(${hue}, 100%, ${42 + 45 * v}%, 0.55)`;
    ctx.lineWidth = 1.4 + 3.2 * v;
    ctx.beginPath();
    ctx.moveTo(cx + r0 * cos, cy + r0 * sin);
    ctx.lineTo(cx + r1 * cos, cy + r1 * sin);
    ctx.stroke();
    ctx.fillStyle = `hsla(${hue}, 100%, 72%, 0.85)`;
    ctx.beginPath();
    ctx.arc(cx + r1 * cos, cy + r1 * sin, 1.3 + 3 * v, 0, 2 * Math.PI);
    ctx.fill();
  }

  if (!idle && wave) {
    ctx.beginPath();
    for (let j = 0; j < wave.length; j++) {
      const a = (2 * Math.PI * j) / wave.length;
      const r = 0.3 * R + ((wave[j] - 128) / 128) * 0.1 * R;
      const [x, y] = [cx + r * Math.cos(a), cy + r * Math.sin(a)];
      if (j === 0) ctx.moveTo(x, y);
      else ctx.lineTo(x, y);
    }
    ctx.closePath();
    ctx.strokeStyle = colours.wave;
    ctx.lineWidth = 1.2;
    ctx.stroke();
  }
  ctx.globalCompositeOperation = "source-over";
}
