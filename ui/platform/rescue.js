// When the window closes with changes the store refused, the host asks the
// author and may call this to save each unsaved project as a .json file in
// the downloads folder (never replacing a file there). A stored project
// value is a list of cards, which the project import reads back.
import { call } from "./bridge.js";
import { getItem, pendingWrites } from "./kv.js";

const PROJECT = "qelm:ovr:";
// The author's own work besides the projects; the rest is the interface's state.
const isOtherWork = (key) => key === "qelm:idx" || key.startsWith("qelm:notes");

function projectNames() {
  try {
    const index = JSON.parse(getItem("qelm:idx") || "[]");
    return new Map((Array.isArray(index) ? index : []).filter((p) => p && p.file).map((p) => [p.file, String(p.name)]));
  } catch {
    return new Map();
  }
}

function unsavedProjects() {
  const names = projectNames();
  return pendingWrites()
    .filter(([key, value]) => key.startsWith(PROJECT) && typeof value === "string")
    .map(([key, value]) => {
      const file = key.slice(PROJECT.length);
      return { name: (names.get(file) || file.replace(/\.js$/, "")).trim() || "projet", value };
    });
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
  for (const { name, value } of unsavedProjects()) {
    const reply = await call("download.save", { name: name + " (non enregistré).json", text: value });
    if (reply.ok) saved.push(reply.name);
    else failed.push(name + " : " + wordError(reply.error));
  }
  return { saved, failed };
}

globalThis.__tessarynRescue = { unsaved, save };
