// Replacing what the search found: one match, or every match in some
// cartouches after the author has seen what will change. Before a
// replacement of all, a version of each text about to change is recorded
// and the workspace is snapshotted; afterwards one step puts every changed
// cartouche back, while those cartouches are still as the replacement left them.
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "../model/state.js";
import { save } from "../model/storage.js";
import { histSnap } from "../model/versions.js";
import { makeQuery, planReplace, replaceOne as replacedValue } from "../model/find.js";
import { flash } from "../toolkit/flash.js";
import { alertT } from "../toolkit/dialogs.js";
import { working } from "../toolkit/working.js";
import { editCard } from "./cards.js";
import { snapshotBefore } from "./snapshot-before.js";

const findChanged = () => emit(EV.FIND_CHANGED);

// `confirmPlan(planned)` shows what will change and resolves yes or no.
export function makeReplacer({ confirmPlan }) {
  let last = null; // { file, items: [{ card, before, after }] }: what one step puts back

  const sameSince = (item) => ws.beats.includes(item.card) && Object.keys(item.after).every((k) => item.card[k] === item.after[k]);

  async function replaceOne(card, where, k, q, options, replacement) {
    const value = replacedValue(q, options, replacement, card, where, k);
    if (value === null) return false;
    const saved = editCard(card, { [where]: value });
    // The form shows the new text.
    emit(EV.CARDS_CHANGED);
    return saved;
  }

  async function replaceAll(cards, q, options, replacement) {
    const query = makeQuery(q, options);
    if (query.error) {
      flash(query.error);
      return false;
    }
    const list = [...cards];
    const planning = working("remplacement en cours…");
    let planned;
    try {
      planned = await planReplace(q, options, replacement, list);
    } finally {
      planning();
    }
    if (planned.error || !planned.plan.length) {
      flash(planned.error || "rien à remplacer");
      return false;
    }
    if (!(await confirmPlan(planned))) return false;
    await snapshotBefore("remplacement");
    // The texts may have moved on meanwhile (a write came back, a card went):
    // what is replaced is planned again from the texts as they are now.
    let plan = planned.plan.filter((e) => ws.beats.includes(e.card));
    if (plan.some((e) => Object.keys(e.before).some((k) => e.card[k] !== e.before[k]))) {
      plan = (await planReplace(q, options, replacement, plan.map((e) => e.card)))?.plan ?? [];
    }
    if (!plan.length) {
      flash("rien à remplacer");
      return false;
    }
    // A version of each text about to change, by the history's own rule.
    const recorded = plan.map((e) => histSnap(false, e.card));
    for (const e of plan) Object.assign(e.card, e.after);
    last = { file: ws.PROJ_FILE, items: plan.map(({ card, before, after }) => ({ card, before, after })) };
    const saved = save(plan.map((e) => e.card));
    emit(EV.CARDS_CHANGED);
    findChanged();
    const [ok] = await Promise.all([saved, ...recorded]);
    if (ok) flash("remplacement fait ✓");
    return ok;
  }

  const canUndo = () => last !== null && last.file === ws.PROJ_FILE;

  async function undoReplace() {
    if (!canUndo()) return false;
    const { items } = last;
    last = null;
    if (!items.every(sameSince)) {
      findChanged();
      alertT("Le remplacement ne peut plus être annulé : des cartouches ont changé depuis.");
      return false;
    }
    for (const { card, before } of items) Object.assign(card, before);
    const saved = save(items.map((i) => i.card));
    emit(EV.CARDS_CHANGED);
    findChanged();
    const ok = await saved;
    if (ok) flash("remplacement annulé ✓");
    return ok;
  }

  return { replaceOne, replaceAll, undoReplace, canUndo };
}
