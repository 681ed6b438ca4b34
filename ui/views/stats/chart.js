// The words of the last days as bars, an inline SVG: its colours come from
// the palette's tokens (stats.css), each bar tells its day when pointed at.
import { dayText, dayTip, num } from "./phrases.js";

const SVG = "http://www.w3.org/2000/svg";
const W = 720;
const H = 180;
const LEFT = 52; // room for the axis' figures
const BOTTOM = 22; // room for the months
const TOP = 8;

function svg(tag, attrs = {}, ...children) {
  const node = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
  node.append(...children);
  return node;
}

// A round top for the axis: 1, 2 or 5 times a power of ten.
export function axisTop(max) {
  if (max <= 0) return 100;
  const p = 10 ** Math.floor(Math.log10(max));
  for (const m of [1, 2, 5, 10]) if (m * p >= max) return m * p;
  return 10 * p;
}

// `days`: [{ key, w, m }] oldest first; `target`: the day's target or 0.
export function drawChart(days, target) {
  const top = axisTop(Math.max(target, ...days.map((d) => d.w)));
  const plotH = H - TOP - BOTTOM;
  const step = (W - LEFT) / days.length;
  const y = (n) => TOP + plotH - (n / top) * plotH;
  const chart = svg("svg", { viewBox: `0 0 ${W} ${H}`, class: "st-svg", role: "img" });
  for (const n of [0, top / 2, top]) {
    chart.append(svg("line", { x1: LEFT, x2: W, y1: y(n), y2: y(n), class: "st-grid" }));
    chart.append(svg("text", { x: LEFT - 6, y: y(n) + 4, class: "st-axis", "text-anchor": "end" }, num(n)));
  }
  const bars = svg("g", { class: "st-bars" });
  days.forEach((day, i) => {
    const h = (day.w / top) * plotH;
    const bar = svg("rect", {
      x: (LEFT + i * step + 1).toFixed(1),
      y: (TOP + plotH - h).toFixed(1),
      width: Math.max(1, step - 2).toFixed(1),
      height: h.toFixed(1),
      class: target > 0 && day.w >= target ? "st-bar met" : "st-bar",
      "data-day": day.key,
      "data-words": day.w,
    });
    bar.append(svg("title", {}, dayTip(day.key, day.w, day.m)));
    bars.append(bar);
    // The first of each month names it under its bar.
    if (day.key.endsWith("-01") || i === 0) {
      const month = dayText(day.key, { month: "short" });
      chart.append(svg("text", { x: LEFT + i * step, y: H - 6, class: "st-axis" }, month));
    }
  });
  chart.append(bars);
  if (target > 0) chart.append(svg("line", { x1: LEFT, x2: W, y1: y(target), y2: y(target), class: "st-target" }));
  return chart;
}
