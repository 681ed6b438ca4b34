// When the window closes with changes the store refused, the host asks the
// author and may call this to save each unsaved project as a .json file in
// the downloads folder (never replacing a file there). A stored project
// value is a list of cards, which the project import reads back.
import { call } from "./bridge.js";
import { getItem, pendingWrites, whenAllLoaded } from "./kv.js";
import { KEY, PREFIX, VERSION_COUNT_MEMBER, WORDS_MEMBER, cardKey, orderKey, versionsKey } from "./keys.js";

// The author's own work besides the projects; the rest is the interface's state.
const isOtherWork = (key) => key === KEY.index || key.startsWith(PREFIX.notes);

function projectNames() {
  try {
    const index = JSON.parse(getItem(KEY.index) || "[]");
    return new Map((Array.isArray(index) ? index : []).filter((p) => p && p.file).map((p) => [p.file, String(p.name)]));
  } catch {
    return new Map();
  }
}

const parsed = (text) => {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
};

// The files of the projects a refused write belongs to.
function unsavedFiles() {
  const keys = pendingWrites().map(([key]) => key);
  const files = new Set(projectNames().keys());
  for (const key of keys) if (key.startsWith(PREFIX.order)) files.add(key.slice(PREFIX.order.length));
  const mine = (file) => (key) =>
    key === orderKey(file) || key.startsWith(cardKey(file, "")) || key.startsWith(versionsKey(file, ""));
  return [...files].filter((file) => keys.some(mine(file)));
}

// A project as a project file holds it, from this page's copy of the store.
async function projectText(file) {
  const order = parsed(getItem(orderKey(file)));
  if (!Array.isArray(order)) return null;
  const ids = order.map(String);
  await whenAllLoaded(ids.flatMap((id) => [cardKey(file, id), versionsKey(file, id)]));
  const cards = [];
  for (const id of ids) {
    const card = parsed(getItem(cardKey(file, id)));
    if (!card || typeof card !== "object") continue;
    delete card[WORDS_MEMBER];
    delete card[VERSION_COUNT_MEMBER];
    const versions = getItem(versionsKey(file, id));
    if (versions !== null) card.hist = parsed(versions);
    cards.push(card);
  }
  return JSON.stringify(cards);
}

function unsavedProjects() {
  const names = projectNames();
  return unsavedFiles().map((file) => ({ file, name: (names.get(file) || file.replace(/\.js$/, "")).trim() || "projet" }));
}

// What closing now would lose: { projects: [names], otherWork: notes or the project list }.
function unsaved() {
  return {
    projects: unsavedProjects().map((p) => p.name),
    otherWork: pendingWrites().some(([key]) => isOtherWork(key)),
  };
}

// The toolkit words the host's errors; this layer is given its function.
let wordError = (error) => String(error?.code || "unknown");
export function setErrorWording(fn) {
  wordError = fn;
}

// Resolves with { saved: [file names], failed: [reasons] }.
async function save() {
  const saved = [];
  const failed = [];
  for (const { file, name } of unsavedProjects()) {
    const value = await projectText(file);
    if (value === null) continue;
    const reply = await call("download.save", { name: name + " (non enregistré).json", text: value });
    if (reply.ok) saved.push(reply.name);
    else failed.push(name + " : " + wordError(reply.error));
  }
  return { saved, failed };
}

globalThis.__tessarynRescue = { unsaved, save };
