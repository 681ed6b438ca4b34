// Every key the workspace stores, in one place: the page imports its keys
// from here, and the host's header is generated from this file at build
// time (tools/page-keys-header.mjs), so the two cannot name different keys.
// A project is stored as its cards: the order of its card ids, each card
// without its versions, and each card's versions.

// Whole keys.
export const KEY = Object.freeze({
  index: "qelm:idx", // the project list, in selector order
  current: "qelm:cur", // the file name of the project open last
  language: "qelm:lang",
  palette: "qelm:palette",
  theme: "qelm:theme", // older: "light" chose the light palette
  penName: "qelm:pseudo",
  news: "qelm:news",
  idleDelay: "qelm:idledelay",
  uncounted: "qelm:uncounted", // projects whose cards were stored without the page's word counts
  oldMigrated: "qelm:migrated2", // older: set once the keys below were converted
  oldSingle: "qelm", // first layout: one project's card list
  oldMeta: "qelm:meta", // first layout: the project list
});

// Keys made of a prefix and a project's file name (and a card's id).
export const PREFIX = Object.freeze({
  order: "qelm:order:", // + file: the card ids in timeline order (JSON list)
  card: "qelm:card:", // + file + ":" + id: the card without its versions, with its word count
  versions: "qelm:vers:", // + file + ":" + id: the card's versions (JSON list)
  notes: "qelm:notes2:", // + file: the project's notes
  goals: "qelm:goals:", // + file: the project's writing targets
  days: "qelm:days:", // + file: words and minutes of each ended writing day
  today: "qelm:today:", // + file: the writing day under way
  project: "qelm:ovr:", // + file: older layout, the whole card list as one JSON value
  oldProject: "qelm:p:", // + id: first layout, one project's card list
});

export const orderKey = (file) => PREFIX.order + file;
export const cardKey = (file, id) => PREFIX.card + file + ":" + id;
export const versionsKey = (file, id) => PREFIX.versions + file + ":" + id;
export const notesKey = (file) => PREFIX.notes + file;
export const oldProjectKey = (file) => PREFIX.project + file;

// Members of a stored card that are not the card's own (never exported):
// its word count, by the page's counter, and how many versions it has.
export const WORDS_MEMBER = "w";
export const VERSION_COUNT_MEMBER = "n";
