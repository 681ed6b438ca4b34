// The focus timer's pane and the header's focus pill, painted from the
// timer's state whenever it changes.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { pomo, pomoView } from "../../model/focus-timer.js";
import { alertT } from "../../toolkit/dialogs.js";
import { el } from "../../toolkit/dom.js";
import { tr } from "../../toolkit/i18n.js";
import { pomoBeep } from "./chime.js";

const END_MESSAGE = "⏰ Séance Focus terminée. Bien joué.";

// Writing only what changed: a tick touches two or three texts.
function setText(node, text) {
  if (node && node.textContent !== text) node.textContent = text;
}

// `root` is the focus pane; `pill` the header's focus pill; `commands`:
// pomoSet, pomoToggle, pomoReset.
export function mountFocus(root, { pill, commands }) {
  const part = (id) => root.querySelector("#" + id);
  const presets = [...root.querySelectorAll(".pomo-presets [data-min]")];
  // The count line: the number in bold, " session · ", the state word.
  const count = { n: el("b"), middle: document.createTextNode(""), word: el("span") };
  part("pomoCount")?.replaceChildren(count.n, count.middle, count.word);

  // The pane is out of sight behind another tab or a closed panel: a tick
  // then leaves it alone (told by classes, so nothing is laid out to know).
  const paneShown = () => root.classList.contains("on") && !document.body.classList.contains("noplayer");
  const arc = part("pomoArc");

  // Painted texts go through the dictionary, so a tick does not bring the
  // French words back into an English interface.
  function paintFocus() {
    const v = pomoView(pomo);
    if (pill) {
      pill.hidden = !v.pill;
      setText(pill, "🍅 " + v.time);
    }
    if (!paneShown()) return;
    setText(part("pomoTime"), v.time);
    setText(part("pomoLenTxt"), v.len);
    if (arc && arc.getAttribute("stroke-dashoffset") !== v.offset) arc.setAttribute("stroke-dashoffset", v.offset);
    setText(count.n, v.count);
    setText(count.middle, tr(" session · "));
    setText(count.word, tr(v.word));
    setText(part("pomoGo"), tr(v.main));
    for (const b of presets) b.classList.toggle("on", Number(b.dataset.min) === pomo.pomoLen);
  }

  on(EV.FOCUS_CHANGED, paintFocus);
  on(EV.TOOLS_SHOWN, paintFocus);
  on(EV.FOCUS_ENDED, () => {
    pomoBeep();
    alertT(END_MESSAGE);
  });
  on(EV.PALETTE_CHANGED, paintFocus);
  on(EV.TOOLS_TAB, ({ key }) => {
    if (key === "focus") paintFocus();
  });

  for (const b of presets) b.addEventListener("click", () => commands.pomoSet(Number(b.dataset.min)));
  part("pomoGo")?.addEventListener("click", () => commands.pomoToggle());
  part("pomoReset")?.addEventListener("click", () => commands.pomoReset());
  return { paintFocus };
}
