// The snapshots dialog: every automatic snapshot, newest first, with its
// projects; each project can come back as a new project, give back one of
// its cartouches, or be saved as .json. What the host has to tell about its
// snapshots shows at the top.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";
import { BACKUPS, reasonText } from "../../model/backups.js";
import { el } from "../../toolkit/dom.js";
import { LANG, applyLang, tr } from "../../toolkit/i18n.js";
import { closeModal, openModal } from "../../toolkit/modal.js";
import { errorText } from "../../toolkit/error-texts.js";

// The author's own words: the translation sweep leaves them as they are.
function own(tag, props) {
  const node = el(tag, props);
  node.dataset.notr = "";
  return node;
}

function when(at) {
  const date = new Date(at);
  const options = { weekday: "long", day: "numeric", month: "long", hour: "2-digit", minute: "2-digit" };
  if (date.getFullYear() !== new Date().getFullYear()) options.year = "numeric";
  return new Intl.DateTimeFormat(LANG, options).format(date);
}

const DAMAGED =
  "⚠ Sauvegarde endommagée : mise de côté dans le dossier « endommagees », elle ne peut pas être restaurée.";

// French keeps 0 and 1 singular; the English patterns count their own way.
const count = (n, one, many) => tr(new Intl.NumberFormat(LANG).format(n) + " " + (n <= 1 ? one : many));

// `commands`: refreshSnapshots(), backupNotices(), restoreProject(id, file),
// restoreCard(id, file, index), snapshotCards(id, file), exportSnapshotProject(id, file).
export function mountBackups(root, commands) {
  const part = (id) => root.querySelector("#" + id);
  let loading = false;
  let busy = false;

  const isOpen = () => root.classList.contains("show");

  function setBusy(value) {
    busy = value;
    root.classList.toggle("busy", value);
    for (const button of part("bkList").querySelectorAll("button")) button.disabled = value;
  }

  // Runs one action at a time; the dialog closes when `closes` says so.
  async function act(run, closes = () => false) {
    if (busy) return;
    const from = document.activeElement;
    setBusy(true);
    let result;
    try {
      result = await run();
    } finally {
      setBusy(false);
    }
    if (closes(result)) closeBackups();
    // A button keeps the focus it lost while it was disabled.
    else if (from?.isConnected && !root.contains(document.activeElement)) from.focus();
    return result;
  }

  // The cartouche list shown for one project of one snapshot. It stays shown
  // when the list is drawn again (a refresh may land while it is being read).
  let shownPick = null; // { key, cards }
  let drawn = null; // what the list was drawn from
  const pickKey = (snapshot, project) => snapshot.id + "\n" + project.file;

  function fillPick(pick, cards) {
    const label = (card, i) => `${i + 1}. ${String(card.t).trim() || tr("sans titre")}`;
    pick.select.replaceChildren(...cards.map((card, i) => el("option", { value: String(i), text: label(card, i) })));
    pick.row.hidden = false;
  }

  function pickRow(snapshot, project) {
    const select = own("select", { className: "bk-cards" });
    select.setAttribute("aria-label", tr("Cartouche à restaurer"));
    const go = el("button", { type: "button", className: "primary", text: tr("Restaurer cette cartouche") });
    const row = el("div", { className: "bk-pick", hidden: true }, select, go);
    go.addEventListener("click", () =>
      act(() => commands.restoreCard(snapshot.id, project.file, Number(select.value)), (ok) => ok),
    );
    const pick = { row, select };
    if (shownPick && shownPick.key === pickKey(snapshot, project)) fillPick(pick, shownPick.cards);
    return pick;
  }

  function projectItem(snapshot, project) {
    const head = el(
      "div",
      { className: "bk-proj-head" },
      own("span", { className: "bk-name", text: project.name }),
      el("span", {
        className: "bk-counts",
        text: count(project.cards, "cartouche", "cartouches") + " · " + count(project.words, "mot", "mots"),
      }),
    );
    const pick = pickRow(snapshot, project);
    const button = (text, run) => {
      const node = el("button", { type: "button", text: tr(text) });
      node.addEventListener("click", run);
      return node;
    };
    const actions = el(
      "div",
      { className: "bk-acts" },
      button("🛟 Restaurer en nouveau projet", () =>
        act(() => commands.restoreProject(snapshot.id, project.file), (ok) => ok),
      ),
      button("Restaurer une cartouche…", () =>
        act(async () => {
          const cards = await commands.snapshotCards(snapshot.id, project.file);
          if (!cards) return null;
          shownPick = { key: pickKey(snapshot, project), cards };
          // The list may have been drawn again meanwhile: the row on screen is filled.
          const row = part("bkList").querySelector(`.bk-proj[data-pick="${CSS.escape(shownPick.key)}"] .bk-pick`);
          const shown = row ? { row, select: row.querySelector("select") } : pick;
          fillPick(shown, cards);
          return shown;
        }).then((shown) => {
          if (shown && shown.row.isConnected) shown.select.focus();
        }),
      ),
      button("📤 Exporter .json", () => act(() => commands.exportSnapshotProject(snapshot.id, project.file))),
    );
    const item = el("li", { className: "bk-proj" }, head, actions, pick.row);
    item.dataset.pick = pickKey(snapshot, project);
    return item;
  }

  function snapshotItem(snapshot) {
    const heading = el(
      "div",
      { className: "bk-when" },
      el("b", { text: when(snapshot.at) }),
      el("span", { className: "bk-reason", text: tr(reasonText(snapshot.reason)) }),
    );
    // Shown so the author knows it is there, never offered for restore.
    if (snapshot.damaged)
      return el(
        "li",
        { className: "bk-snap bk-damaged" },
        heading,
        el("p", { className: "bk-damage", text: tr(DAMAGED) }),
      );
    const projects = snapshot.projects.length
      ? el("ul", { className: "bk-projects" }, ...snapshot.projects.map((p) => projectItem(snapshot, p)))
      : el("p", { className: "bk-none", text: tr("aucun projet") });
    return el("li", { className: "bk-snap" }, heading, projects);
  }

  function render() {
    const list = BACKUPS.snapshots;
    let state = "";
    if (loading && !list.length) state = tr("lecture des sauvegardes…");
    else if (BACKUPS.error) state = tr("⚠ Sauvegardes illisibles : " + errorText(BACKUPS.error));
    else if (!list.length) state = tr("Aucune sauvegarde pour l'instant.");
    part("bkState").textContent = state;
    part("bkState").hidden = !state;
    // Drawn again only when what it shows changed: a button the author is
    // clicking stays in place when the host's answer brings nothing new.
    const shows = JSON.stringify([list, tr("aucun projet"), tr(DAMAGED)]);
    if (shows !== drawn) {
      drawn = shows;
      part("bkList").replaceChildren(...list.map(snapshotItem));
    }
    if (busy) setBusy(true);
    applyLang(root);
  }

  function showNotices(notices) {
    const box = part("bkNotices");
    box.replaceChildren(...notices.map((code) => el("p", { text: errorText(code) })));
    box.hidden = notices.length === 0;
  }

  on(EV.BACKUPS_CHANGED, () => {
    if (isOpen()) render();
  });

  async function openBackups() {
    shownPick = null;
    drawn = null;
    loading = true;
    showNotices([]);
    render();
    openModal(root.id);
    const [notices] = await Promise.all([commands.backupNotices(), commands.refreshSnapshots()]);
    loading = false;
    showNotices(notices);
    render();
    // The buttons focused at opening were drawn again.
    if (isOpen() && !root.contains(document.activeElement)) root.querySelector(".bk-acts button, .x")?.focus();
  }

  function closeBackups() {
    closeModal(root.id);
  }

  return { openBackups, closeBackups };
}
