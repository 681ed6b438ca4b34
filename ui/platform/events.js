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
  // The preferences dialog is being filled before it shows.
  PREFS_OPENING: "prefs:opening",
});
