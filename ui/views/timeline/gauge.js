// The progress gauge at the top of the timeline.
import { progress } from "../../model/order.js";
import { ws } from "../../model/state.js";
import { gaugeText } from "../../toolkit/phrases.js";

export function updateGauge(root) {
  const { written, total, pct } = progress(ws.beats);
  const fill = root.querySelector("#gaugeFill");
  const text = root.querySelector("#gaugeTxt");
  // Written only when it changes: a keystroke must not lay the column out again.
  if (fill && fill.style.width !== pct + "%") fill.style.width = pct + "%";
  const label = gaugeText(written, total, pct);
  if (text && text.textContent !== label) text.textContent = label;
}
