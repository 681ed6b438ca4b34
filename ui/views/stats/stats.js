// The statistics dialog: today's words and the session, what is left to
// write per day, the streak, the last 90 days as a chart, words per
// cartouche with their targets; and the targets themselves, set here.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { ws } from "../../model/state.js";
import { nwords } from "../../model/measures.js";
import { el } from "../../toolkit/dom.js";
import { applyLang, onLangApplied, tr } from "../../toolkit/i18n.js";
import { openModal } from "../../toolkit/modal.js";
import { drawChart } from "./chart.js";
import { against, days, finishText, minutes, num, perDayText, words } from "./phrases.js";

// `model`: statsNow(), setTargets(patch), cardTarget(card).
export function mountStats(root, model) {
  const part = (id) => root.querySelector("#" + id);
  const isOpen = () => root.classList.contains("show");

  function tile(label, value, id) {
    const node = el("div", { class: "st-tile" }, el("span", { class: "st-label", text: tr(label) }), el("b", { text: value }));
    node.dataset.tile = id;
    return node;
  }

  function drawTiles(s) {
    const t = s.targets;
    const session = t.sessionMinutes
      ? against(s.session.minutes, t.sessionMinutes, minutes)
      : t.sessionWords
        ? against(s.session.words, t.sessionWords)
        : `${words(s.session.words)} · ${minutes(s.session.minutes)}`;
    const today = s.dayTarget ? against(s.written, s.dayTarget) : words(s.written);
    part("stTiles").replaceChildren(
      tile("Aujourd'hui", `${today} · ${minutes(s.minutes)}`, "today"),
      tile("Séance", session, "session"),
      tile("Livre", t.book ? against(s.book, t.book) : words(s.book), "book"),
      tile("À écrire par jour", perDayText(s.need), "perDay"),
      tile("Série", days(s.streak), "streak"),
      tile("Fin prévue", finishText(s.finish), "finish"),
    );
  }

  function fillGoals(t) {
    const set = (id, v) => {
      const input = part(id);
      // The field being typed in keeps what the author is typing.
      if (input && document.activeElement !== input) input.value = v;
    };
    set("stBook", t.book || "");
    set("stDeadline", t.deadline || "");
    set("stDaily", t.daily || "");
    set("stSession", t.sessionMinutes || t.sessionWords || "");
    set("stSessionUnit", t.sessionMinutes ? "minutes" : "words");
  }

  function cardRow(card, i, n, most) {
    const target = model.cardTarget(card);
    const of = target || most;
    const fill = el("span", { class: target && n >= target ? "st-fill met" : "st-fill" });
    fill.style.width = (of > 0 ? Math.min(100, (n / of) * 100) : 0) + "%";
    const input = el("input", { type: "number", min: "0", step: "100", value: target || "", className: "st-card-goal" });
    input.setAttribute("aria-label", tr("Objectif de la cartouche (mots)"));
    input.placeholder = tr("objectif");
    input.addEventListener("change", () => model.setTargets({ card: card.id, words: input.value }));
    const title = el("span", { class: "st-card-title", text: `${i + 1}. ${String(card.t || "").trim() || tr("sans titre")}` });
    title.dataset.notr = "";
    const figure = el("span", { class: "st-card-n", text: target ? against(n, target) : num(n) });
    return el("li", {}, title, el("span", { class: "st-track" }, fill), figure, input);
  }

  function draw() {
    const s = model.statsNow();
    if (!s) return;
    drawTiles(s);
    fillGoals(s.targets);
    part("stChart").replaceChildren(drawChart(s.days, s.dayTarget));
    const counts = ws.beats.map((card) => nwords(card.full));
    const most = Math.max(1, ...counts);
    part("stCards").replaceChildren(...ws.beats.map((card, i) => cardRow(card, i, counts[i], most)));
    applyLang(root);
  }

  const numberOf = (id) => Number(part(id)?.value || 0);
  const goals = {
    stBook: () => model.setTargets({ book: numberOf("stBook") }),
    stDeadline: () => model.setTargets({ deadline: part("stDeadline").value || null }),
    stDaily: () => model.setTargets({ daily: numberOf("stDaily") }),
    stSession: () => setSession(),
    stSessionUnit: () => setSession(),
  };
  function setSession() {
    const n = numberOf("stSession");
    const byMinutes = part("stSessionUnit").value === "minutes";
    model.setTargets({ sessionWords: byMinutes ? 0 : n, sessionMinutes: byMinutes ? n : 0 });
  }
  for (const [id, set] of Object.entries(goals)) part(id)?.addEventListener("change", set);
  part("stGoals")?.addEventListener("submit", (event) => event.preventDefault());

  // Drawn again while open, at most once a frame.
  let queued = false;
  function redraw() {
    if (!isOpen() || queued) return;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      if (isOpen()) draw();
    });
  }
  on(EV.STATS_CHANGED, redraw);
  on(EV.PROJECT_LOADED, redraw);
  onLangApplied(redraw);

  function openStats() {
    draw();
    openModal(root.id);
  }
  return { openStats };
}
