// A Word or OpenDocument manuscript brought in as cartouches: the host's
// reader gives its paragraphs, the author's choices make the cards, which
// then replace the current project's.
import { call } from "../platform/bridge.js";
import { emit } from "../platform/hub.js";
import { EV } from "../platform/events.js";
import { ws } from "../model/state.js";
import { normCard } from "../model/records.js";
import { save } from "../model/storage.js";
import { importRefusal } from "../model/import-limit.js";
import { working } from "../toolkit/working.js";
import { errorText } from "../toolkit/error-texts.js";
import { snapshotBefore } from "./snapshot-before.js";

// The file's bytes as base64, read by the engine without holding the page.
function base64Of(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result);
      resolve(url.slice(url.indexOf(",") + 1));
    };
    reader.onerror = () => reject(new Error("lecture du fichier impossible"));
    reader.readAsDataURL(file);
  });
}

// Resolves with the paragraphs ({ text, level }) or throws with the reason.
export async function readDocParas(file) {
  const refusal = importRefusal(file);
  if (refusal) throw new Error(refusal);
  const done = working("lecture du document…");
  try {
    const reply = await call("manuscript.read", { name: file.name, base64: await base64Of(file) });
    if (!reply?.ok) throw new Error(errorText(reply?.error));
    if (!Array.isArray(reply.paragraphs)) throw new Error("réponse illisible");
    return reply.paragraphs.map((p) => ({ text: String(p?.text ?? ""), level: Number(p?.level) || 0 }));
  } finally {
    done();
  }
}

// The project keeps its name, type and file; only its cartouches change, and
// the replaced ones leave no version behind (the snapshot taken first keeps
// them). Resolves once saved; false, changing nothing, when the author has
// switched project meanwhile.
export async function replaceCards(cards) {
  const file = ws.PROJ_FILE;
  await snapshotBefore("import-document");
  if (ws.PROJ_FILE !== file) return false;
  ws.beats = cards.map(normCard);
  ws.sel = null;
  ws.histCard = null;
  emit(EV.CARDS_CHANGED);
  return save();
}
