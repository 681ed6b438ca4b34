// The progress gauge at the top of the timeline.
import { progress } from "../../model/order.js";
import { ws } from "../../model/state.js";
import { gaugeText } from "../../toolkit/phrases.js";

export function updateGauge(root) {
  const { written, total, pct } = progress(ws.beats);
  const fill = root.querySelector("#gaugeFill");
  const text = root.querySelector("#gaugeTxt");
  if (fill) fill.style.width = pct + "%";
  if (text) text.textContent = gaugeText(written, total, pct);
}
