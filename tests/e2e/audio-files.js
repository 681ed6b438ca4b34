// Small audio files made for the player's tests: WAV written here, other
// formats encoded from it by GStreamer.
import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// A 16-bit mono WAV of a sine (silence when `hz` is 0).
export function wavBytes({ seconds = 0.3, hz = 440, rate = 22050, amplitude = 0.3 } = {}) {
  const n = Math.round(seconds * rate);
  const b = Buffer.alloc(44 + n * 2);
  b.write("RIFF", 0);
  b.writeUInt32LE(36 + n * 2, 4);
  b.write("WAVEfmt ", 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20); // PCM
  b.writeUInt16LE(1, 22); // mono
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write("data", 36);
  b.writeUInt32LE(n * 2, 40);
  for (let i = 0; i < n; i++) b.writeInt16LE(Math.round(Math.sin((2 * Math.PI * hz * i) / rate) * amplitude * 32767), 44 + i * 2);
  return b;
}

export function writeWav(dir, name, options) {
  mkdirSync(dir, { recursive: true });
  const path = join(dir, name);
  writeFileSync(path, wavBytes(options));
  return path;
}

const ENCODERS = {
  mp3: ["lamemp3enc"],
  ogg: ["vorbisenc", "!", "oggmux"],
  flac: ["flacenc"],
};

// Encodes a WAV into mp3, ogg or flac beside it.
export function encode(wavPath, format, name) {
  const out = join(wavPath, "..", name);
  const args = ["-q", "filesrc", `location=${wavPath}`, "!", "wavparse", "!", "audioconvert", "!", "audioresample", "!",
    ...ENCODERS[format], "!", "filesink", `location=${out}`];
  const r = spawnSync("gst-launch-1.0", args, { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`encoding ${name}: ${r.stderr || r.error}`);
  return out;
}
