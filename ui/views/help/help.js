// The help dialog: the guide in the interface's language, rebuilt at every
// opening and at every translation pass, so it follows a switch while open.
import { LANG, onLangApplied } from "../../toolkit/i18n.js";
import { el } from "../../toolkit/dom.js";
import { closeModal, openModal } from "../../toolkit/modal.js";
import { HELP } from "./help-text.js";

function paragraph(parts) {
  const p = el("p");
  for (const part of parts) {
    if (typeof part === "string") {
      part.split("\n").forEach((line, k) => {
        if (k) p.append(el("br"));
        if (line) p.append(line);
      });
    } else if (part.b) p.append(el("b", { text: part.b }));
    else if (part.k) p.append(el("kbd", { text: part.k }));
  }
  return p;
}

export function mountHelp(root) {
  const body = root.querySelector("#helpBody");
  function renderHelp() {
    const sections = LANG === "en" ? HELP.en : HELP.fr;
    body.replaceChildren(...sections.flatMap(([heading, parts]) => [el("h4", { text: heading }), paragraph(parts)]));
  }
  onLangApplied(renderHelp);
  return {
    openHelp() {
      renderHelp();
      openModal(root.id);
    },
    closeHelp: () => closeModal(root.id),
    renderHelp,
  };
}
