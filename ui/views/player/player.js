// The player pane: display, seek bar, volume and balance, transport, playlist
// and foot. One audio element plays for the whole window; its graph and the
// visualisers start with the first playback.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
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
  setCurrent,
  storeVolume,
  storedVolume,
  toggleRepeat,
  toggleShuffle,
} from "../../model/player.js";
import { tr } from "../../toolkit/i18n.js";
import { createGraph } from "./audio-graph.js";
import { acceptFileDrops } from "./drop.js";
import { renderRows } from "./playlist.js";
import { makeVisualisers } from "./visualiser.js";

// A slider shows its part up to the value in the accent colour.
function paintRange(input) {
  const [min, max] = [Number(input.min), Number(input.max)];
  input.style.setProperty("--fill", ((Number(input.value) - min) / (max - min)) * 100 + "%");
}

// A foot message stays this long unless another replaces it.
export const MSG_MS = 2600;

// `root` is the player pane; `panel` the tools panel, which takes dropped
// files; `waShow` shows the panel without changing its tab.
export function mountPlayer(root, { panel, waShow }) {
  const part = (id) => root.querySelector("#" + id);
  const audio = part("waAudio");
  const chooser = part("waFile");
  const seek = part("waSeek");
  const vol = part("waVol");
  const bal = part("waBal");
  const title = part("waTitle");
  const foot = part("apMsg");
  let graph = null;
  let graphTried = false;
  let url = null; // the object URL the player reads the current track from
  let lastMsg = null;

  function waInitViz() {
    if (graphTried) return;
    graphTried = true;
    graph = createGraph(audio, Number(bal.value));
    if (graph) viz.startSmall();
  }

  // The audio output costs the engine hundreds of wake-ups a second even in
  // silence: it is suspended once the music is paused and the spectrum has
  // sunk to rest (or the window is away), and resumed as the music plays or
  // the window comes back (the bars may still have some way to sink).
  // Not at once, and only if the music is still paused by then: between a
  // track that ends and the next that starts the music is paused for a
  // moment, and suspending the output then could hang the engine's media
  // thread (the window froze with short tracks played one after another).
  const QUIET_AFTER_MS = 10_000;
  let quieting = null;
  let between = false; // a track has ended and the next one is on its way
  const quietAudio = () => {
    if (quieting !== null || !audio.paused) return;
    quieting = setTimeout(() => {
      quieting = null;
      if (audio.paused && !between && graph?.ctx.state === "running") graph.ctx.suspend().catch(() => {});
    }, QUIET_AFTER_MS);
  };
  const stopQuieting = () => {
    clearTimeout(quieting);
    quieting = null;
  };
  on(EV.PRESENCE_CHANGED, ({ awake }) => {
    if (!awake) quietAudio();
    else {
      stopQuieting();
      if (graph?.ctx.state === "suspended") graph.ctx.resume().catch(() => {});
    }
  });

  const viz = makeVisualisers(root, {
    graph: () => graph,
    initGraph: waInitViz,
    paused: () => audio.paused,
    bigButton: part("waBigBtn"),
    rested: quietAudio,
  });

  function renderWaList() {
    renderRows(part("waList"), part("waCount"), pl);
  }

  function apMsg(text) {
    lastMsg = text;
    foot.textContent = text;
    setTimeout(() => {
      if (lastMsg === text) {
        lastMsg = null;
        foot.textContent = "";
      }
    }, MSG_MS);
  }

  const start = () => audio.play().catch(() => {});

  function apPlayIndex(i) {
    if (!Number.isInteger(i) || i < 0 || i >= pl.tracks.length) return;
    const track = pl.tracks[i];
    setCurrent(i);
    if (url) URL.revokeObjectURL(url);
    url = URL.createObjectURL(track.file);
    audio.src = url;
    title.textContent = `${i + 1}. ${track.name}`;
    title.dataset.notr = ""; // from now on it shows a file name
    start();
  }

  function apToggle() {
    if (pl.cur < 0) {
      if (pl.tracks.length) apPlayIndex(0);
    } else if (audio.paused) start();
    else audio.pause();
  }

  function apStop() {
    audio.pause();
    audio.currentTime = 0;
  }

  const apNext = () => apPlayIndex(nextIndex(pl.cur, pl.tracks.length, pl.shuffle));
  const apPrev = () => apPlayIndex(prevIndex(pl.cur, pl.tracks.length));

  function apShuffle() {
    part("waShuf").classList.toggle("on", toggleShuffle());
  }

  function apRepeat() {
    part("waRep").classList.toggle("on", toggleRepeat());
  }

  function apSeekTo(value) {
    if (durationKnown(audio.duration)) audio.currentTime = seekTime(value, audio.duration);
  }

  function apVolume(value) {
    const v = Math.min(1, Math.max(0, Number(value)));
    if (!Number.isFinite(v)) return;
    audio.volume = v;
    storeVolume(String(value));
  }

  function apBalance(value) {
    if (graph?.panner) graph.panner.pan.value = Number(value);
  }

  // The playlist redraws itself on the model's announcement.
  function added() {
    waShow();
    if (pl.cur < 0) apPlayIndex(0);
  }

  function apAddFiles(files) {
    const chosen = Array.from(files || []);
    const count = addTracks(chosen);
    chooser.value = "";
    apMsg(`${count} ${tr("titres")}`);
    added();
  }

  function apAddAudioFiles(files) {
    const kept = Array.from(files || []).filter(isAudioFile);
    if (!kept.length) {
      apMsg(tr("fichiers audio uniquement"));
      return;
    }
    addTracks(kept);
    apMsg(`${kept.length} ${tr(kept.length > 1 ? "ajoutés" : "ajouté")}`);
    added();
  }

  // The player's own events.
  audio.addEventListener("timeupdate", () => {
    if (durationKnown(audio.duration)) {
      seek.value = String(seekValue(audio.currentTime, audio.duration));
      paintRange(seek);
    }
    part("waTime").textContent = fmtTime(audio.currentTime);
  });
  const showRate = () => (part("waRate").textContent = rateLine(audio.duration));
  audio.addEventListener("loadedmetadata", showRate);
  // Some decoders first give an estimate, then the true duration.
  audio.addEventListener("durationchange", () => {
    if (audio.readyState >= HTMLMediaElement.HAVE_METADATA) showRate();
  });
  audio.addEventListener("ended", () => (between = true));
  audio.addEventListener("error", () => (between = false));
  audio.addEventListener("playing", () => {
    between = false;
    part("waPlay").textContent = "⏸";
    title.classList.add("run");
    waInitViz();
    viz.startSmall(); // its bars may have come to rest while the music was paused
    stopQuieting();
    if (graph?.ctx.state === "suspended") graph.ctx.resume().catch(() => {});
  });
  audio.addEventListener("pause", () => {
    part("waPlay").textContent = "▶";
    title.classList.remove("run");
  });
  audio.addEventListener("ended", () => {
    apPlayIndex(endIndex(pl.cur, pl.tracks.length, pl));
  });

  // The author's controls.
  const clicks = {
    waPrev: apPrev,
    waPlay: apToggle,
    waStop: apStop,
    waNext: apNext,
    waEject: () => chooser.click(),
    waAdd: () => chooser.click(),
    waShuf: apShuffle,
    waRep: apRepeat,
    waBigBtn: () => viz.waBigToggle(),
  };
  for (const [id, action] of Object.entries(clicks)) part(id).addEventListener("click", () => action());
  chooser.addEventListener("change", () => apAddFiles(chooser.files));
  for (const [input, action] of [
    [seek, apSeekTo],
    [vol, apVolume],
    [bal, apBalance],
  ]) {
    input.addEventListener("input", () => {
      paintRange(input);
      action(input.value);
    });
  }
  part("waList").addEventListener("click", (e) => {
    const node = e.target instanceof Element ? e.target.closest(".wa-row[data-i]") : null;
    if (node) apPlayIndex(Number(node.dataset.i));
  });
  if (panel) acceptFileDrops(panel, apAddAudioFiles);
  on(EV.PLAYLIST_CHANGED, renderWaList);

  // The remembered volume, from the start.
  const v = storedVolume();
  vol.value = String(v);
  audio.volume = v;
  for (const input of [seek, vol, bal]) paintRange(input);
  renderWaList();

  return {
    apPlayIndex,
    apToggle,
    apStop,
    apNext,
    apPrev,
    apShuffle,
    apRepeat,
    apSeekTo,
    apVolume,
    apBalance,
    apAddFiles,
    apAddAudioFiles,
    apMsg,
    renderWaList,
    waInitViz,
    waBigToggle: viz.waBigToggle,
    sizeBig: viz.sizeBig,
    // What the tests read about the audio side.
    graph: () => graph,
    audio: () => audio,
    bigFrames: viz.frameCount,
    vizRunning: viz.running,
  };
}
