// Placeholder editor: the selected cartouche's title.
import { ws } from "../workspace/state.js";
import { save } from "../workspace/storage.js";
import { render2 } from "./timeline.js";

export function editor() {
  const root = document.getElementById("editor");
  if (!root) return;
  const card = ws.beats[ws.sel];
  if (!card) {
    const empty = document.createElement("p");
    empty.className = "empty";
    empty.textContent = "Sélectionne une cartouche.";
    root.replaceChildren(empty);
    return;
  }
  const title = document.createElement("input");
  title.id = "e_t";
  title.value = card.t;
  title.addEventListener("input", () => {
    card.t = title.value;
    render2();
    save();
  });
  root.replaceChildren(title);
}
