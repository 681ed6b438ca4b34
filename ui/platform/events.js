// Every event of the hub, named in one place.
export const EV = Object.freeze({
  // The workspace made another project current and replaced its cards.
  PROJECT_LOADED: "project:loaded",
  // The project index or the current project's name or identity changed.
  PROJECTS_CHANGED: "projects:changed",
  // The card list, its order, a section or the selection changed: { reveal } names a position to bring into view.
  CARDS_CHANGED: "cards:changed",
  // One card's content was edited in place: { card }.
  CARD_EDITED: "card:edited",
  // A cartouche's versions changed: { card }.
  VERSIONS_CHANGED: "versions:changed",
  // The project or the index now has changes the store holds (the dirty mark).
  DIRTY_CHANGED: "dirty:changed",
  // A project save was committed on disk.
  SAVED: "save:committed",
  // The store refused a write: { reason }.
  SAVE_REFUSED: "save:refused",
  // Something the author should read in the status line: { message }.
  NOTICE: "notice",
  // The palette changed: { id }.
  PALETTE_CHANGED: "palette:changed",
  // A tab of the tools panel was opened: { key }.
  TOOLS_TAB: "tools:tab",
  TOOLS_SHOWN: "tools:shown",
  // The player's playlist or its current track changed.
  PLAYLIST_CHANGED: "playlist:changed",
  // The preferences dialog is being filled before it shows.
  PREFS_OPENING: "prefs:opening",
  // The project's notes were read again or changed in a way their cards show.
  NOTES_CHANGED: "notes:changed",
  // The list of the workspace's automatic snapshots was read again.
  BACKUPS_CHANGED: "backups:changed",
  // The writing log's figures or targets changed.
  STATS_CHANGED: "stats:changed",
  // The focus timer's state changed (a tick, a start, a pause, a preset).
  FOCUS_CHANGED: "focus:changed",
  // A focus session came to its end; the timer is already reset.
  FOCUS_ENDED: "focus:ended",
  // The window came back to the screen or went away from it: { awake }.
  PRESENCE_CHANGED: "presence:changed",
});
