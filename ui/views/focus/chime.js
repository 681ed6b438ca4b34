// The end-of-session chime: a short 880 Hz tone on a fresh audio context.
// Whatever the audio system refuses is ignored: the session still ends.
const TONE_HZ = 880;
const GAIN = 0.08;
const LENGTH_MS = 400;

export function pomoBeep() {
  try {
    const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    const ctx = new Context();
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = "sine";
    osc.frequency.value = TONE_HZ;
    gain.gain.value = GAIN;
    osc.connect(gain);
    gain.connect(ctx.destination);
    osc.start();
    // Stopped by the audio clock too: the end message blocks the page's timers.
    osc.stop(ctx.currentTime + LENGTH_MS / 1000);
    setTimeout(() => {
      try {
        Promise.resolve(ctx.close()).catch(() => {});
      } catch {
        // already closed
      }
    }, LENGTH_MS);
  } catch {
    // no audio: a silent end
  }
}
