// The book's words against its length target, a thin bar under the
// progress gauge; shown only once a length is set. A keystroke moves it after
// the frame that shows the letter, and only when its figures change.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { onLangApplied } from "../../toolkit/i18n.js";
import { against, pct } from "./phrases.js";

// `root`: the bar's element; `model`: bookWords(), targets(); `open`: the dialog.
export function mountBookGoal(root, model, open) {
  const fill = root.querySelector(".gauge-fill");
  const text = root.querySelector(".gauge-txt");
  let queued = false;

  function update() {
    queued = false;
    const target = model.targets().book;
    // Touched only when it changes: the column must not be laid out again at each key.
    if (root.hidden !== !target) root.hidden = !target;
    if (!target) return;
    const book = model.bookWords();
    const width = pct(book, target) + "%";
    if (fill.style.width !== width) fill.style.width = width;
    const label = against(book, target);
    if (text.textContent !== label) text.textContent = label;
  }
  function later() {
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => setTimeout(update, 0));
  }
  for (const name of [EV.STATS_CHANGED, EV.PROJECT_LOADED, EV.CARDS_CHANGED, EV.CARD_EDITED]) on(name, later);
  onLangApplied(update);
  root.addEventListener("click", open);
  root.addEventListener("keydown", (event) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      open();
    }
  });
  return { update };
}
