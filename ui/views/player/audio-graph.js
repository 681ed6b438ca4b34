// The player's audio graph: media source → stereo panner → analyser → output.
// The analyser's 32 bins feed the visualisers.
export const FFT_SIZE = 64;
export const SMOOTHING = 0.72;

// Returns { ctx, panner, analyser, freq }, or null when the platform refuses
// (the failure goes to the console; the music plays on without the graph).
export function createGraph(audio, pan) {
  let ctx = null;
  let source = null;
  try {
    const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    ctx = new Context();
    source = ctx.createMediaElementSource(audio);
    const panner = typeof ctx.createStereoPanner === "function" ? ctx.createStereoPanner() : null;
    const analyser = ctx.createAnalyser();
    analyser.fftSize = FFT_SIZE;
    analyser.smoothingTimeConstant = SMOOTHING;
    if (panner) {
      source.connect(panner);
      panner.connect(analyser);
      panner.pan.value = pan;
    } else {
      source.connect(analyser);
    }
    analyser.connect(ctx.destination);
    return { ctx, panner, analyser, freq: new Uint8Array(analyser.frequencyBinCount) };
  } catch (e) {
    console.error("audio graph:", e);
    // A source already taken from the player must still reach the speakers.
    try {
      source?.disconnect();
      source?.connect(ctx.destination);
    } catch {
      // nothing more to try
    }
    return null;
  }
}
