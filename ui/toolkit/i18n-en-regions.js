// English for the texts each region adds beyond the base dictionary; one
// file per region under en/, so regions never edit each other's entries.
import { EN_DESK, EN_DESK_PATTERNS } from "./en/desk.js";
import { EN_PREFS_HELP_SOURCES } from "./en/prefs-help-sources.js";
import { EN_FOCUS } from "./en/focus.js";
import { EN_NOTES } from "./en/notes.js";
import { EN_PREVIEW } from "./en/preview.js";
import { EN_SCRIPT_EDITOR } from "./en/script-editor.js";
import { EN_PLAYER } from "./en/player.js";
import { EN_EXPORT, EN_EXPORT_PATTERNS } from "./en/export.js";
import { EN_DOC_IMPORT, EN_DOC_IMPORT_PATTERNS } from "./en/doc-import.js";
import { EN_HISTORY, EN_HISTORY_PATTERNS } from "./en/history.js";
import { EN_BACKUPS, EN_BACKUPS_PATTERNS } from "./en/backups.js";
import { EN_PDF_PRINT, EN_PDF_PRINT_PATTERNS } from "./en/pdf-print.js";
import { EN_STATS } from "./en/stats.js";
import { EN_PLAIN, EN_PLAIN_PATTERNS } from "./en/plain-exchange.js";
import { EN_CARDS } from "./en/cards.js";
import { EN_SAVING } from "./en/saving.js";

export const EN_REGIONS = [
  ...EN_DESK,
  ...EN_PREFS_HELP_SOURCES,
  ...EN_FOCUS,
  ...EN_NOTES,
  ...EN_PREVIEW,
  ...EN_SCRIPT_EDITOR,
  ...EN_PLAYER,
  ...EN_EXPORT,
  ...EN_DOC_IMPORT,
  ...EN_HISTORY,
  ...EN_BACKUPS,
  ...EN_PDF_PRINT,
  ...EN_STATS,
  ...EN_PLAIN,
  ...EN_CARDS,
  ...EN_SAVING,
];

// [RegExp, replacement] for messages composed around the author's words.
export const EN_PATTERNS = [
  ...EN_DESK_PATTERNS,
  ...EN_EXPORT_PATTERNS,
  ...EN_DOC_IMPORT_PATTERNS,
  ...EN_HISTORY_PATTERNS,
  ...EN_BACKUPS_PATTERNS,
  ...EN_PDF_PRINT_PATTERNS,
  ...EN_PLAIN_PATTERNS,
];
