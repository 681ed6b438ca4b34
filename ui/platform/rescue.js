// When the window closes with changes the store refused, the host asks the
// author and may call this to save each unsaved project as a .json file in
// the downloads folder (never replacing a file there). A stored project
// value is a list of cards, which the project import reads back.
import { call } from "./bridge.js";
import { getItem, pendingWrites } from "./kv.js";

const PROJECT = "qelm:ovr:";

function projectNames() {
  try {
    const index = JSON.parse(getItem("qelm:idx") || "[]");
    return new Map((Array.isArray(index) ? index : []).filter((p) => p && p.file).map((p) => [p.file, String(p.name)]));
  } catch {
    return new Map();
  }
}

// Resolves with { saved: [file names], failed: [reasons] }.
async function rescueUnsaved() {
  const names = projectNames();
  const saved = [];
  const failed = [];
  for (const [key, value] of pendingWrites()) {
    if (!key.startsWith(PROJECT) || typeof value !== "string") continue;
    const file = key.slice(PROJECT.length);
    const name = (names.get(file) || file.replace(/\.js$/, "")).trim() || "projet";
    const reply = await call("download.save", { name: name + " (non enregistré).json", text: value });
    if (reply.ok) saved.push(reply.name);
    else failed.push(name + " : " + (reply.error || "erreur inconnue"));
  }
  return { saved, failed };
}

globalThis.__tessarynRescue = rescueUnsaved;
