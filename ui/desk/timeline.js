// Placeholder timeline: the cards' titles, clickable to select.
import { ws } from "../workspace/state.js";
import { editor } from "./editor.js";

export function render() {
  const list = document.getElementById("list");
  if (!list) return;
  list.replaceChildren(
    ...ws.beats.map((card, i) => {
      const item = document.createElement("div");
      item.className = "card" + (i === ws.sel ? " sel" : "");
      item.dataset.i = String(i);
      item.textContent = card.t;
      item.addEventListener("click", () => selectCard(i));
      return item;
    }),
  );
}

export function render2() {
  document.querySelectorAll("#list .card").forEach((item) => {
    item.textContent = ws.beats[Number(item.dataset.i)]?.t ?? "";
  });
}

export function selectCard(i) {
  ws.sel = i;
  render();
  editor();
}
