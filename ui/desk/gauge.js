// The progress gauge at the top of the timeline.
import { ws } from "../workspace/state.js";
import { progress } from "./order.js";

export function updateGauge() {
  const { written, total, pct } = progress(ws.beats);
  const fill = document.getElementById("gaugeFill");
  const text = document.getElementById("gaugeTxt");
  if (fill) fill.style.width = pct + "%";
  if (text) text.textContent = written + "/" + total + " écrits · " + pct + " %";
}
