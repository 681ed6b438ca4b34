// The player's rules: track names, what a drop keeps, times, which track
// follows which, the seek bar's scale and the remembered volume.
import assert from "node:assert/strict";
import { test } from "node:test";
import * as kv from "../../ui/platform/kv.js";
import { on } from "../../ui/platform/hub.js";
import { EV } from "../../ui/platform/events.js";
import {
  addTracks,
  durationKnown,
  endIndex,
  fmtTime,
  isAudioFile,
  nextIndex,
  pl,
  prevIndex,
  rateLine,
  seekTime,
  seekValue,
  storeVolume,
  storedVolume,
  trackName,
} from "../../ui/model/player.js";

test("a track's name is its file name without the last extension", () => {
  const cases = [
    ["Nocturne.mp3", "Nocturne"],
    ["song.final.mp3", "song.final"],
    ["nocturne", "nocturne"],
    ["fin.", "fin."],
    [".wav", ""],
    ["<b>gras</b>.ogg", "<b>gras</b>"],
  ];
  for (const [file, name] of cases) assert.equal(trackName(file), name, file);
});

test("a drop keeps audio types and the known audio extensions, in any case", () => {
  const cases = [
    [{ name: "a.mp3", type: "" }, true],
    [{ name: "A.FLAC", type: "" }, true],
    [{ name: "x.Opus", type: "application/octet-stream" }, true],
    [{ name: "voix", type: "audio/x-custom" }, true],
    [{ name: "notes.txt", type: "text/plain" }, false],
    [{ name: "film.mp4", type: "video/mp4" }, false],
    [{ name: "mp3", type: "" }, false],
    [{ name: "a.mp3.txt", type: "text/plain" }, false],
    ...["m4a", "aac", "ogg", "oga", "wav", "webm"].map((ext) => [{ name: "t." + ext, type: "" }, true]),
  ];
  for (const [file, kept] of cases) assert.equal(isAudioFile(file), kept, file.name);
});

test("times read as minutes and seconds, fractions dropped", () => {
  const cases = [
    [0, "00:00"],
    [59.99, "00:59"],
    [61, "01:01"],
    [2 * 3600 + 5 * 60 + 7, "125:07"],
    [-3, "00:00"],
    [NaN, "00:00"],
    [Infinity, "00:00"],
  ];
  for (const [s, text] of cases) assert.equal(fmtTime(s), text, String(s));
  assert.equal(rateLine(272.4), "04:32 · 44 kHz · stereo");
  assert.equal(rateLine(NaN), "--:-- · 44 kHz · stereo");
});

test("the seek bar maps the position to 0–1000 only when the duration is known", () => {
  assert.equal(seekValue(30, 120), 250);
  assert.equal(seekValue(1, 3), 333);
  assert.equal(seekTime(500, 90), 45);
  for (const d of [NaN, Infinity, 0]) assert.equal(durationKnown(d), false, String(d));
  assert.equal(durationKnown(0.4), true);
});

test("next, previous and end of track", () => {
  const never = () => assert.fail("no random pick without shuffle");
  // [current, tracks, next, previous]
  const cases = [
    [-1, 0, -1, -1],
    [-1, 3, 0, 1],
    [0, 3, 1, 2],
    [2, 3, 0, 1],
    [0, 1, 0, 0],
    [-1, 1, 0, 0],
  ];
  for (const [cur, n, next, prev] of cases) {
    assert.equal(nextIndex(cur, n, false, never), next, `next of ${cur} in ${n}`);
    assert.equal(prevIndex(cur, n), prev, `previous of ${cur} in ${n}`);
    assert.equal(endIndex(cur, n, { shuffle: false, repeat: false }, never), next, `end of ${cur} in ${n}`);
  }
  // Shuffle: uniform over every index, the current one included.
  const picks = [0, 0.33, 0.34, 0.999999].map((r) => nextIndex(1, 3, true, () => r));
  assert.deepEqual(picks, [0, 0, 1, 2]);
  assert.equal(nextIndex(0, 1, true, () => 0.7), 0, "one track, shuffled: the same again");
  assert.equal(nextIndex(0, 0, true, () => 0.5), -1);
  // Repeat replays the track, shuffle or not; ⏭ with both still picks at random.
  assert.equal(endIndex(1, 3, { shuffle: true, repeat: true }, () => 0), 1);
  assert.equal(endIndex(1, 3, { shuffle: false, repeat: true }, never), 1);
  assert.equal(endIndex(0, 3, { shuffle: false, repeat: true }, never), 0);
  assert.equal(endIndex(1, 3, { shuffle: true, repeat: false }, () => 0.9), 2);
  assert.equal(nextIndex(1, 3, true, () => 0), 0);
});

test("added files become tracks in their order, announced once", () => {
  let told = 0;
  on(EV.PLAYLIST_CHANGED, () => told++);
  const before = pl.tracks.length;
  const count = addTracks([{ name: "b.final.wav" }, { name: "a.mp3" }]);
  assert.equal(count, before + 2);
  assert.deepEqual(pl.tracks.slice(before).map((t) => t.name), ["b.final", "a"]);
  assert.equal(told, 1);
});

test("the volume is stored as the slider's text; missing or unreadable means 0.8", () => {
  kv.removeItem("apvol");
  assert.equal(storedVolume(), 0.8);
  storeVolume("0.34");
  assert.equal(kv.getItem("apvol"), "0.34");
  assert.equal(storedVolume(), 0.34);
  storeVolume("0");
  assert.equal(storedVolume(), 0);
  const cases = [
    ["", 0.8],
    ["fort", 0.8],
    ["1.5", 1],
    ["-2", 0],
  ];
  for (const [raw, v] of cases) {
    kv.setItem("apvol", raw);
    assert.equal(storedVolume(), v, raw);
  }
});
