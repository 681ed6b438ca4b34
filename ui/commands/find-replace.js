// Replacing what the search found: one match, or every match in some
// cartouches after the author has seen what will change. Before a
// replacement of all, a version of each text about to change is recorded
// and the workspace is snapshotted; afterwards one step puts every changed
// cartouche back, while those cartouches are still as the replacement left them.
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "../model/state.js";
import { histSnap } from "../model/versions.js";
import { ensureVersions } from "../model/card-store.js";
import { currentValues, makeQuery, planReplace, replaceOne as replacedValue, searchProject } from "../model/find.js";
import { flash } from "../toolkit/flash.js";
import { alertT } from "../toolkit/dialogs.js";
import { working } from "../toolkit/working.js";
import { editCard } from "./cards.js";
import { snapshotBefore } from "./snapshot-before.js";

const findChanged = () => emit(EV.FIND_CHANGED);

// Each card is written on its own, a few per slice of the page's time: on a
// large novel one write of every changed card (with its versions) would hold
// the window for longer than a frame may wait.
const SLICE_MS = 30;
const yieldNow = () => new Promise((resolve) => setTimeout(resolve, 0));

// Applies `change(card)` to each card and saves it; the open cartouche goes
// first and its form is drawn again at once, so that nothing typed meanwhile
// lands in a text shown from before. Resolves true once every write is committed.
async function changeCards(cards, change) {
  const open = ws.beats[ws.sel];
  const ordered = [...cards].sort((a, b) => (b === open) - (a === open));
  const writes = [];
  let slice = performance.now();
  for (const card of ordered) {
    if (performance.now() - slice > SLICE_MS) {
      await yieldNow();
      slice = performance.now();
    }
    writes.push(...change(card));
    if (card === open) emit(EV.CARDS_CHANGED);
  }
  emit(EV.CARDS_CHANGED);
  const done = await Promise.all(writes);
  return done.every(Boolean);
}

// `confirmPlan(planned)` shows what will change and resolves yes or no.
export function makeReplacer({ confirmPlan }) {
  let last = null; // { file, items: [{ card, before, after }] }: what one step puts back

  // Whether each card still holds what was written (or, before, what was planned from).
  async function unchanged(items, side) {
    const now = await currentValues(items.map((i) => i.card));
    return items.every((i) => ws.beats.includes(i.card) && Object.keys(i[side]).every((k) => now.get(i.card)?.[k] === i[side][k]));
  }

  async function replaceOne(card, where, k, q, options, replacement) {
    const value = await replacedValue(q, options, replacement, card, where, k);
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
      // The author's expression is tried where it can be stopped before it
      // runs here: one that runs too long replaces nothing.
      if (options.regex) {
        const tried = await searchProject(q, { ...options, versions: false, notes: false }, list);
        if (tried?.error || tried?.stopped) {
          flash(tried.error || "recherche arrêtée : l'expression prend trop de temps");
          return false;
        }
      }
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
    if (!(await unchanged(plan, "before"))) {
      plan = (await planReplace(q, options, replacement, plan.map((e) => e.card)))?.plan ?? [];
    }
    if (!plan.length) {
      flash("rien à remplacer");
      return false;
    }
    // Each version must be recorded from the text before it changes: the
    // versions are read first, so that recording one waits for nothing.
    if (!(await ensureVersions(plan.map((e) => e.card)))) {
      flash("⚠ versions illisibles pour l'instant : réessaie dans un instant");
      return false;
    }
    // A version of each text about to change, by the history's own rule,
    // then the new text; the step back is known before anything changes.
    const after = new Map(plan.map((e) => [e.card, e.after]));
    last = { file: ws.PROJ_FILE, items: plan.map(({ card, before, after }) => ({ card, before, after })) };
    findChanged();
    const ok = await changeCards(
      plan.map((e) => e.card),
      (card) => {
        // Written before the text: its save is acknowledged with the text's.
        histSnap(false, card);
        return [editCard(card, after.get(card))];
      },
    );
    findChanged();
    if (ok) flash("remplacement fait ✓");
    return ok;
  }

  const canUndo = () => last !== null && last.file === ws.PROJ_FILE;

  async function undoReplace() {
    if (!canUndo()) return false;
    const { items } = last;
    last = null;
    if (!(await unchanged(items, "after"))) {
      findChanged();
      alertT("Le remplacement ne peut plus être annulé : des cartouches ont changé depuis.");
      return false;
    }
    const before = new Map(items.map((i) => [i.card, i.before]));
    const ok = await changeCards(
      items.map((i) => i.card),
      (card) => {
        return [editCard(card, before.get(card))];
      },
    );
    findChanged();
    if (ok) flash("remplacement annulé ✓");
    return ok;
  }

  return { replaceOne, replaceAll, undoReplace, canUndo };
}
