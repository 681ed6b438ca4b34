// The interface document's script: mounts every region, wires the model's
// announcements to the toolkit, and runs the start-up sequence in its order.
import { setErrorWording } from "./platform/rescue.js";
import { on } from "./platform/hub.js";
import { EV } from "./platform/events.js";
import { watchPresence } from "./platform/presence.js";
import { migrate } from "./model/storage.js";
import { bootProjects, storeCounts } from "./model/workspace.js";
import { setPalette, storedPalette } from "./model/palettes.js";
import { histSnap, histFmt, txtOf } from "./model/versions.js";
import { diffWords } from "./model/word-diff.js";
import { fmtBody, isScript } from "./model/formatting.js";
import { pomo, pomoReset, pomoSet, pomoToggle } from "./model/focus-timer.js";
import * as writingLog from "./model/writing-log.js";
import { afterPaint, byId } from "./toolkit/dom.js";
import { ws } from "./model/state.js";
import { flash } from "./toolkit/flash.js";
import { alertT, initPrompt } from "./toolkit/dialogs.js";
import { initMenus } from "./toolkit/menus.js";
import { initModals } from "./toolkit/modal.js";
import { applyLang } from "./toolkit/i18n.js";
import { errorText } from "./toolkit/error-texts.js";
import { mountTimeline } from "./views/timeline/timeline.js";
import { mountEditor } from "./views/editor/editor.js";
import { mountHeader } from "./views/header/header.js";
import { mountToolsPanel } from "./views/tools-panel/tools-panel.js";
import { mountPalettes } from "./views/palettes/palettes.js";
import { mountPreferences } from "./views/preferences/preferences.js";
import { mountHelp } from "./views/help/help.js";
import { mountSources } from "./views/sources/sources.js";
import { mountFocus } from "./views/focus/focus.js";
import { mountNotes } from "./views/notes/notes.js";
import { mountNewProject } from "./views/new-project/new-project.js";
import { mountExport } from "./views/export/export-dialog.js";
import { mountDocImport } from "./views/doc-import/doc-import.js";
import { mountPlainImport } from "./views/plain-import/plain-import.js";
import { mountPreview } from "./views/preview/preview.js";
import { mountPlayer } from "./views/player/player.js";
import { mountHistory } from "./views/history/history.js";
import { mountBackups } from "./views/backups/backups.js";
import { mountStats } from "./views/stats/stats.js";
import { mountBookGoal } from "./views/stats/book-goal.js";
import { mountFindBar } from "./views/find/find-bar.js";
import { mountFindPanel } from "./views/find/find-panel.js";
import { mountReplaceDialog } from "./views/find/replace-dialog.js";
import { selectMatchIn } from "./views/find/area-matches.js";
import { loadFull } from "./views/editor/rich-text.js";
import * as cards from "./commands/cards.js";
import { deleteCard } from "./commands/deletion.js";
import * as history from "./commands/history.js";
import { exportJSON, importJSON } from "./commands/exchange.js";
import { createProject, deleteProject, renameProject, switchProject } from "./commands/projects.js";
import { noteAdd, noteDel, noteEdit } from "./commands/notes.js";
import { exportBook } from "./commands/book-export.js";
import { printBook } from "./commands/book-print.js";
import { readDocParas, replaceCards } from "./commands/doc-import.js";
import { bringPlainCards, exportPlain, readPlainFile } from "./commands/plain-exchange.js";
import * as backupCommands from "./commands/backups.js";
import { makeReplacer } from "./commands/find-replace.js";
import * as findModel from "./model/find.js";
import { _htmlRuns } from "./model/book-runs.js";
import { bookBlocks, bookChapters } from "./model/book.js";
import { working } from "./toolkit/working.js";
import { installTestHooks } from "./test-hooks.js";

migrate();

// The toolkit's page-wide rules.
watchPresence();
initMenus();
initModals();
initPrompt();

// What the model announces that the status line and the alerts tell.
on(EV.SAVED, () => flash("enregistré ✓"));
on(EV.NOTICE, ({ message }) => flash(message));
const refusal = (reason) =>
  "⚠ Enregistrement impossible : " +
  errorText(reason) +
  ".\nTes changements restent en mémoire et seront enregistrés de nouveau à la prochaine modification.";
setErrorWording(errorText);
// The host's notices at start: each an error as JSON text.
const noticeOf = (text) => {
  try {
    return JSON.parse(text);
  } catch {
    return { code: "unknown" };
  }
};
// Refusals during start-up wait for the host's notices, which usually explain them.
let startupRefusal = null;
let started = false;
on(EV.SAVE_REFUSED, ({ reason }) => {
  if (started) alertT(refusal(reason));
  else startupRefusal = reason;
});

// The palette's class goes on first, so that the regions redraw in its colours.
mountPalettes(byId("palGrid"));

// The regions, in the order they redraw after a change.
const openHistory = history.openHistory;
const preview = mountPreview(byId("previewModal"));
const timeline = mountTimeline(byId("timeline"), {
  ...cards,
  deleteCard,
  openHistory,
});
const editor = mountEditor(byId("editor"), {
  editCard: cards.editCard,
  chooseSection: cards.chooseSection,
  saveVersion: () => histSnap(true),
  openHistory,
  openPreview: preview.openPreview,
});
// A cartouche's formatted body, as the book and the version view show it.
const formatBody = fmtBody;
mountHistory(byId("list"), byId("editor"), { ...history, formatBody, loadRich: loadFull });
const newProject = mountNewProject(byId("newProjModal"), { createProject });
const help = mountHelp(byId("helpModal"));
const prefs = mountPreferences(byId("prefs"));
const exporter = mountExport(byId("exportModal"), {
  exportBook: (format, title, author, mode, pdf) => exportBook(format, title, author, mode, formatBody, pdf),
  printBook,
  exportPlain,
  isScript,
});
const docImport = mountDocImport(byId("docModal"), { readDocParas, replaceCards });
const plainImport = mountPlainImport(byId("plainModal"), { readPlainFile, bringPlainCards });
const backups = mountBackups(byId("backupsModal"), backupCommands);
const stats = mountStats(byId("statsModal"), writingLog);
mountBookGoal(byId("bookGoal"), writingLog, stats.openStats);
// A running focus session's minutes count as writing time.
on(EV.FOCUS_CHANGED, () => {
  if (pomo.pomoRun) writingLog.logFocusMinute();
});
mountHeader(byId("top"), {
  newProject: newProject.newProject,
  renameProject,
  importDoc: docImport.importDoc,
  importPlain: plainImport.importPlain,
  importJSON,
  exportJSON,
  deleteProject,
  switchProject,
  openExport: exporter.openExport,
  openHelp: help.openHelp,
  openPrefs: prefs.openPrefs,
  openBackups: backups.openBackups,
  openStats: stats.openStats,
});
const tools = mountToolsPanel(byId("toolsPanel"), { opener: byId("outilsBtn"), pill: byId("pomoPill") });
const player = mountPlayer(byId("tp_player"), { panel: byId("toolsPanel"), waShow: tools.waShow });
mountSources(byId("tp_sources"));
const focus = mountFocus(byId("tp_focus"), { pill: byId("pomoPill"), commands: { pomoSet, pomoToggle, pomoReset } });
mountNotes(byId("tp_notes"), { noteAdd, noteDel, noteEdit });

// Finding and replacing: the bar over the open cartouche's text, the search
// tab of the tools panel, and the replacement's preview.
const replacer = makeReplacer(mountReplaceDialog(byId("replaceModal")));
const findBar = mountFindBar(byId("editor"), replacer);
// A result opens where it was found: the cartouche's field, a version, a note.
function openMatch(hit, q, options) {
  if (hit.card) {
    const i = ws.beats.indexOf(hit.card);
    if (i < 0) return;
    if (hit.where === "v") {
      openHistory(i);
      history.showVersion(hit.n - 1);
      return;
    }
    if (ws.histCard !== null) history.closeHistory();
    if (ws.sel !== i) cards.selectCard(i);
    findBar.showMatch(q, options, hit.where, hit.k);
  } else if (hit.note) {
    tools.tpTab("notes");
    const field = document.querySelector(`#tp_notes .note[data-i="${hit.i}"] ${hit.where === "nt" ? ".note-t" : ".note-x"}`);
    if (field) selectMatchIn(field, q, options, hit.k);
  }
}
const findPanel = mountFindPanel(byId("tp_find"), {
  ...replacer,
  openMatch,
  show: () => {
    tools.waShow();
    tools.tpTab("find");
  },
});

installTestHooks({
  render: timeline.render,
  render2: timeline.render2,
  revealCard: (i) => timeline.reveal(i, false),
  editor: editor.render,
  valider: editor.valider,
  wc: editor.wc,
  wholeText: editor.wholeText,
  selectCard: cards.selectCard,
  openPreview: preview.openPreview,
  closePreview: preview.closePreview,
  script: editor.script,
  player,
  ...exporter,
  ...docImport,
  ...plainImport,
  ...backups,
  book: { _htmlRuns, bookBlocks, bookChapters, formatBody, working },
  deleteCard,
  ...history,
  diffWords,
  histFmt,
  txtOf,
  setTargets: writingLog.setTargets,
  find: { bar: findBar, panel: findPanel, ...replacer, ...findModel },
});

function startUp() {
  timeline.render();
  editor.render();
  setPalette(storedPalette());
  focus.paintFocus();
  tools.tpTab("focus");
  bootProjects();
  // Projects stored without the page's word counts are counted after the first frame.
  afterPaint().then(storeCounts);
  applyLang(document.body);
  document.body.classList.add("localonly");
  document.documentElement.dataset.readyAt = String(performance.now());
  document.documentElement.dataset.ready = "1";
  // Told once the window is up and drawn, so the author sees the workshop behind the message.
  const NOTICE_DELAY_MS = 600;
  const tell = () =>
    setTimeout(() => {
      const notices = globalThis.__tessarynNotices || [];
      for (const notice of notices) alertT(errorText(noticeOf(notice)));
      if (!notices.length && startupRefusal) alertT(refusal(startupRefusal));
      started = true;
      backupCommands.tellBackupNotices();
    }, NOTICE_DELAY_MS);
  if (document.readyState === "complete") tell();
  else addEventListener("load", tell, { once: true });
}

startUp();
