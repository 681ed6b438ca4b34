// The playlist's rows and its count. Track names are the author's file names:
// they go in as text, marked so that no translation sweep ever touches them.
import { el } from "../../toolkit/dom.js";
import { tr } from "../../toolkit/i18n.js";

export const EMPTY_ROW = "Vide — glisse tes fichiers audio ici, ou clique ＋ Fichiers.";

function row(track, i, current) {
  const name = el("span", { class: "wa-name", text: (current ? "▶ " : "") + track.name });
  name.dataset.notr = "";
  const node = el("div", { class: "wa-row" + (current ? " cur" : "") }, el("span", { class: "wa-n", text: String(i + 1) }), name);
  node.dataset.i = String(i);
  return node;
}

// `list`: the rows' container; `count`: the number in the title bar.
export function renderRows(list, count, { tracks, cur }) {
  count.textContent = String(tracks.length);
  if (!tracks.length) {
    list.replaceChildren(el("div", { class: "wa-row wa-empty", text: tr(EMPTY_ROW) }));
    return;
  }
  list.replaceChildren(...tracks.map((track, i) => row(track, i, i === cur)));
}
