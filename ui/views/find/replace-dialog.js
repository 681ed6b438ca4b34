// What a replacement of every match will change, shown before anything
// changes: the count per cartouche and its first changes. Answers yes or no.
import { ws } from "../../model/state.js";
import { el } from "../../toolkit/dom.js";
import { applyLang, tr } from "../../toolkit/i18n.js";
import { replaceQuestion } from "./find-words.js";

// Cartouches listed one by one; the others are counted in the question.
const LISTED = 60;

function sample(s) {
  return el(
    "div",
    { class: "rp-line" },
    s.before,
    el("del", { text: s.match }),
    el("ins", { text: s.replacement }),
    s.after,
  );
}

// `root` is the dialog.
export function mountReplaceDialog(root) {
  const part = (id) => root.querySelector("#" + id);
  let answer = null;

  function settle(yes) {
    const give = answer;
    answer = null;
    root.classList.remove("show");
    give?.(yes);
  }

  // `planned`: { plan: [{ card, count, samples }], total }.
  function confirmPlan({ plan, total }) {
    if (answer) settle(false);
    part("replaceAsk").textContent = replaceQuestion(total, plan.length);
    part("replaceList").replaceChildren(
      ...plan.slice(0, LISTED).map((e) =>
        el(
          "div",
          { class: "rp-card" },
          el("div", { class: "rp-head" }, el("b", { text: ws.beats.indexOf(e.card) + 1 + ". " + (e.card.t || tr("(sans titre)")) }), el("span", { class: "rp-n", text: String(e.count) })),
          ...e.samples.map(sample),
        ),
      ),
      ...(plan.length > LISTED ? [el("div", { class: "muted", text: "… +" + (plan.length - LISTED) })] : []),
    );
    applyLang(root);
    return new Promise((resolve) => {
      answer = resolve;
      root.classList.add("show");
    });
  }

  part("replaceGo").addEventListener("click", () => settle(true));
  part("replaceCancel").addEventListener("click", () => settle(false));
  part("replaceX").addEventListener("click", () => settle(false));
  root.addEventListener("keydown", (e) => {
    if (e.key === "Escape") {
      e.preventDefault();
      settle(false);
    }
  });
  // Closed by its backdrop: the answer is no.
  new MutationObserver(() => {
    if (answer && !root.classList.contains("show")) settle(false);
  }).observe(root, { attributes: true, attributeFilter: ["class"] });

  return { confirmPlan };
}
