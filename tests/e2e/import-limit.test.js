// A file beyond the import limit is refused before any of it is read, in the
// author's language, and the project stays as it was.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { cleanup } from "./harness.js";
import { answerBox, card, start, state, workspace } from "./workspace-helpers.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

// Chosen in the file field as the author's file is; the file is one
// megabyte named many times over (a driver would copy a real one whole).
function choose(app, input, name, megabytes) {
  return app.exec(
    `const mb = new Blob([new Uint8Array(1 << 20)]);
     const file = new File(Array(arguments[2]).fill(mb), arguments[1]);
     const chosen = new DataTransfer();
     chosen.items.add(file);
     const input = document.getElementById(arguments[0]);
     input.files = chosen.files;
     input.dispatchEvent(new Event('change', { bubbles: true }));`,
    input,
    name,
    megabytes,
  );
}

test("a project file or a manuscript beyond 200 MB is refused unread, in French and in English", async () => {
  const roman = { name: "Roman", file: "roman.js", type: "livre", cards: [card("c1", "Un"), card("c2", "Deux")] };
  for (const [lang, json, doc] of [
    ["fr", "Ce fichier pèse 250 Mo : au-delà de 200 Mo, il n'est pas importé.", "Import impossible : Ce fichier pèse 201 Mo : au-delà de 200 Mo, il n'est pas importé."],
    ["en", "This file weighs 250 MB: beyond 200 MB, it is not imported.", "Import failed: this file weighs 201 MB: beyond 200 MB, it is not imported."],
  ]) {
    const app = await start(profiles, { ...workspace([roman]), "qelm:lang": lang });
    try {
      await choose(app, "imp", "roman.json", 250);
      assert.equal(await answerBox(app), json);
      await choose(app, "impDoc", "roman.docx", 201);
      assert.equal(await answerBox(app), doc);
      assert.deepEqual((await state(app)).beats.map((c) => c.t), ["Un", "Deux"], lang);
    } finally {
      await app.quit();
    }
  }
});
