// Snapshots as the page reads them: a stored card list turned back into
// cartouches, the name a restored project gets, and the list kept newest first.
import assert from "node:assert/strict";
import { test } from "node:test";
import { BACKUPS, backupStamp, cardsOfStored, freeName, reasonText, refreshSnapshots } from "../../ui/model/backups.js";

test("a stored card list comes back as cartouches, versions kept, ids made distinct; anything else is not a list", () => {
  const hist = [{ ts: 1, full: "<div>avant</div>" }];
  const cards = cardsOfStored(
    JSON.stringify([{ id: "c_1", t: "Un", full: "<div>texte</div>", hist }, { id: "c_1", title: "Deux" }, { t: "Trois" }]),
  );
  assert.equal(cards.length, 3);
  assert.deepEqual(cards[0], { id: "c_1", p: "I", t: "Un", r: "", s: "[À DÉVELOPPER]", x: "", full: "<div>texte</div>", hist });
  assert.equal(cards[1].t, "Deux");
  assert.equal(new Set(cards.map((c) => c.id)).size, 3, "every id once");
  for (const bad of ["", "{", '{"cards":[]}', "null", '"texte"']) assert.equal(cardsOfStored(bad), null, bad);
  assert.deepEqual(cardsOfStored("[]"), []);
});

test("a restored project is named after the snapshot's local day and time, and never twice the same", () => {
  const at = new Date(2024, 11, 4, 9, 5).getTime();
  assert.equal(backupStamp(at), "(sauvegarde du 04/12 09:05)");
  const list = [{ name: "Roman" }, { name: "Roman 2" }, { name: "Pièce" }];
  assert.equal(freeName("Roman", list), "Roman 3");
  assert.equal(freeName("Pièce (sauvegarde du 04/12 09:05)", list), "Pièce (sauvegarde du 04/12 09:05)");
});

test("each reason the page or the host gives reads as words; an unknown one as itself", () => {
  assert.equal(reasonText("suppression-projet"), "avant la suppression d'un projet");
  assert.equal(reasonText("ecriture"), "après 30 minutes d'écriture");
  assert.equal(reasonText("constructor"), "constructor");
  assert.equal(reasonText(undefined), "");
});

test("the host's list is kept newest first, damaged ones marked, entries that are not snapshots left out; a refusal leaves none", async () => {
  let reply;
  globalThis.webkit = { messageHandlers: { tessaryn: { postMessage: async () => JSON.stringify(reply) } } };
  try {
    const project = { file: "roman.js", name: "Roman", type: "livre", cards: 3, words: 120 };
    reply = {
      ok: true,
      snapshots: [
        { id: "a", at: 1000, reason: "ouverture", projects: [project, { name: "sans fichier" }] },
        null,
        { id: "b", at: "hier", projects: [] },
        { id: "c", at: 3000, reason: "import", damaged: "oui", projects: [{ file: "piece.js" }] },
        { id: "d", at: 2000, reason: "", damaged: true, projects: [] },
      ],
    };
    assert.equal(await refreshSnapshots(), true);
    assert.deepEqual(BACKUPS.snapshots, [
      { id: "c", at: 3000, reason: "import", damaged: false, projects: [{ file: "piece.js", name: "piece.js", type: "", cards: 0, words: 0 }] },
      { id: "d", at: 2000, reason: "", damaged: true, projects: [] },
      { id: "a", at: 1000, reason: "ouverture", damaged: false, projects: [project] },
    ]);
    reply = { ok: false, error: "disque plein" };
    assert.equal(await refreshSnapshots(), false);
    assert.deepEqual([BACKUPS.snapshots, BACKUPS.error], [[], "disque plein"]);
  } finally {
    delete globalThis.webkit;
  }
});
