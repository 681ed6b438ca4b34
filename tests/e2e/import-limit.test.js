// A file beyond the import limit is refused before any of it is read, in the
// author's language, and the project stays as it was.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";
import { cleanup, readStore } from "./harness.js";
import { answerBox, card, chooseJson, flashIs, start, state, stored, workspace } from "./workspace-helpers.js";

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

// Thousands of cartouches travel to the disk in several batches: the project
// is stored whole, in order, and the cards it replaced are gone.
test("a project of 5,000 cartouches imported over the current one is stored whole and in order", async () => {
  const roman = { name: "Roman", file: "roman.js", type: "livre", cards: [card("c1", "Un"), card("c2", "Deux")] };
  const app = await start(profiles, workspace([roman]));
  try {
    const cards = Array.from({ length: 5000 }, (_, i) => ({ id: `g${i}`, p: "I", t: `Scène ${i}`, s: "[ÉCRIT]", x: "", full: `<div>mot ${i}</div>` }));
    const dir = join(app.profile.root, "files");
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, "roman.json"), JSON.stringify({ title: "Roman", type: "livre", cards }));
    await chooseJson(app, join(dir, "roman.json"));
    await flashIs(app, "projet importé ✓", 30000);
    const values = await stored(app);
    const order = JSON.parse(values["qelm:order:roman.js"]);
    assert.deepEqual(order, cards.map((c) => c.id));
    assert.equal(values["qelm:card:roman.js:c1"], undefined, "the replaced cards are gone");
    assert.equal(JSON.parse(values["qelm:card:roman.js:g4999"]).t, "Scène 4999");
    await app.restart();
    const beats = (await state(app)).beats;
    assert.equal(beats.length, 5000);
    assert.deepEqual([beats[0].t, beats[2500].t, beats[4999].full], ["Scène 0", "Scène 2500", "<div>mot 4999</div>"]);
    assert.equal(Object.keys(readStore(app.profile)).filter((k) => k.startsWith("qelm:card:roman.js:")).length, 5000);
  } finally {
    await app.quit();
  }
});
