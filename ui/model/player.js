// The music corner's rules: the playlist of this run, which track follows
// which, how times read, and the volume, the only setting kept between runs.
import * as kv from "../platform/kv.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";

// The playlist lives only for the run. `cur` is -1 until a track first plays.
export const pl = { tracks: [], cur: -1, shuffle: false, repeat: false };

// A track shows its file name without the last extension ("song.final.mp3"
// is "song.final"); a name whose last dot ends it is shown whole.
export function trackName(fileName) {
  const name = String(fileName ?? "");
  const dot = name.lastIndexOf(".");
  return dot >= 0 && dot < name.length - 1 ? name.slice(0, dot) : name;
}

export const AUDIO_EXTENSIONS = ["mp3", "m4a", "aac", "ogg", "oga", "wav", "flac", "opus", "webm"];
const AUDIO_NAME = new RegExp(`\\.(${AUDIO_EXTENSIONS.join("|")})$`, "i");

// What a drop keeps: an audio type, or a known audio extension.
export function isAudioFile(file) {
  return String(file?.type ?? "").startsWith("audio/") || AUDIO_NAME.test(String(file?.name ?? ""));
}

// Minutes (at least two digits) and seconds; fractions dropped, negatives as 0.
export function fmtTime(seconds) {
  const s = Number(seconds);
  const whole = Number.isFinite(s) && s > 0 ? Math.floor(s) : 0;
  return String(Math.floor(whole / 60)).padStart(2, "0") + ":" + String(whole % 60).padStart(2, "0");
}

export const durationKnown = (d) => Number.isFinite(d) && d > 0;

export const rateLine = (duration) =>
  (Number.isFinite(duration) ? fmtTime(duration) : "--:--") + " · 44 kHz · stereo";

// Seek bar (0–1000) and playback position, both ways.
export const seekValue = (time, duration) => Math.round((time / duration) * 1000);
export const seekTime = (value, duration) => (Number(value) / 1000) * duration;

// The index that follows, or -1 when there is nothing to play. Shuffle may
// pick the current track again.
export function nextIndex(cur, n, shuffle, random = Math.random) {
  if (n <= 0) return -1;
  if (shuffle) return Math.min(n - 1, Math.floor(random() * n));
  return (cur + 1) % n;
}

// No current track counts as -1; shuffle plays no part.
export function prevIndex(cur, n) {
  if (n <= 0) return -1;
  return (((cur - 1) % n) + n) % n;
}

// At the end of a track: repeat plays it again, whatever shuffle says.
export function endIndex(cur, n, { shuffle, repeat }, random = Math.random) {
  if (repeat && cur >= 0 && cur < n) return cur;
  return nextIndex(cur, n, shuffle, random);
}

export function addTracks(files) {
  for (const file of files) pl.tracks.push({ name: trackName(file.name), file });
  emit(EV.PLAYLIST_CHANGED);
  return pl.tracks.length;
}

export function setCurrent(i) {
  pl.cur = i;
  emit(EV.PLAYLIST_CHANGED);
}

export function toggleShuffle() {
  pl.shuffle = !pl.shuffle;
  return pl.shuffle;
}

export function toggleRepeat() {
  pl.repeat = !pl.repeat;
  return pl.repeat;
}

// The volume, as the slider's decimal text. A value that is not a number
// counts as missing; one out of range is brought back into it, since the
// player refuses it.
const VOL_KEY = "apvol";
export const DEFAULT_VOLUME = 0.8;

export function storedVolume() {
  const raw = kv.getItem(VOL_KEY);
  const v = raw === null || String(raw).trim() === "" ? NaN : Number(raw);
  if (!Number.isFinite(v)) return DEFAULT_VOLUME;
  return Math.min(1, Math.max(0, v));
}

export function storeVolume(text) {
  kv.setItem(VOL_KEY, String(text));
}
