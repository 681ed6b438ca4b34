// A project leaves and enters the workspace as one JSON file.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";
import { cleanup, until } from "./harness.js";
import {
  answerBox,
  awaitDownloads,
  card,
  chooseJson,
  downloaded,
  flashIs,
  menu,
  start,
  state,
  stored,
  workspace,
} from "./workspace-helpers.js";

const profiles = [];
after(() => profiles.forEach(cleanup));

// A file for the chooser, written beside the profile.
function file(app, name, content) {
  const dir = join(app.profile.root, "files");
  mkdirSync(dir, { recursive: true });
  const path = join(dir, name);
  writeFileSync(path, content);
  return path;
}

const scene = card("c_1", "« Scène » 1 — été", {
  p: "Acte I",
  s: "[ÉCRIT]",
  x: 'résumé "cité"',
  full: "<p>Il était une fois 😀</p>",
  hist: [{ ts: 1700000000000, full: "<div>avant</div>" }],
});
const blank = card("c_2", "");
const theatre = { name: "L'Été à Noël", file: "l-ete-a-noel.js", type: "theatre", cards: [scene, blank] };
const other = { name: "Roman", file: "roman.js", type: "livre", cards: [card("c_r", "Chapitre un")] };

const EXPECTED = `{
  "title": "L'Été à Noël",
  "type": "theatre",
  "cards": [
    {
      "id": "c_1",
      "p": "Acte I",
      "t": "« Scène » 1 — été",
      "r": "",
      "s": "[ÉCRIT]",
      "x": "résumé \\"cité\\"",
      "full": "<p>Il était une fois 😀</p>",
      "hist": [
        {
          "ts": 1700000000000,
          "full": "<div>avant</div>"
        }
      ]
    },
    {
      "id": "c_2",
      "p": "I",
      "t": "",
      "r": "",
      "s": "[À DÉVELOPPER]",
      "x": "",
      "full": "",
      "hist": []
    }
  ]
}`;

test("the exported file, byte for byte, imports back in place", async () => {
  const app = await start(profiles, workspace([theatre, other]));
  await menu(app, "pmExpJson");
  const [name] = await awaitDownloads(app.profile, 1);
  assert.equal(name, "l-ete-a-noel.json");
  const bytes = downloaded(app.profile, name);
  assert.deepEqual(bytes, Buffer.from(EXPECTED, "utf8"), "two-space indentation, record order, UTF-8 as is, no BOM, no final newline");

  // The project changes, then the file brings it back as it was.
  await app.exec(`tessaryn.ws.beats.splice(0, 1); tessaryn.ws.beats[0].t = 'changé'; return tessaryn.save()`);
  await chooseJson(app, join(app.profile.downloads, name));
  await flashIs(app, "projet importé ✓");
  const s = await state(app);
  assert.deepEqual(s.beats, [scene, blank], "same identifiers and versions");
  assert.equal(s.list.length, 2, "no project added");
  assert.equal(s.sel, null);
  assert.equal(s.type, "theatre");
  assert.equal((await stored(app))["qelm:ovr:l-ete-a-noel.js"], JSON.stringify([scene, blank]));

  // A header title that is empty exports as "projet".
  await app.exec(`tessaryn.ws.PROJ_LIST[0].name = '   '; document.getElementById('projTitle').textContent = '   '`);
  await menu(app, "pmExpJson");
  const names = await awaitDownloads(app.profile, 2);
  assert.ok(names.includes("projet.json"), names.join());
  assert.equal(JSON.parse(downloaded(app.profile, "projet.json")).title, "projet");
  await app.quit();
});

test("another project's file becomes a new project, once per import", async () => {
  const app = await start(profiles, workspace([other, theatre]));
  const before = await stored(app);
  const path = file(app, "export.json", JSON.stringify({ title: " L'Été à Noël ", type: "theatre", cards: [scene] }));
  const fresh = JSON.stringify({ title: "Pièce", type: "theatre", cards: [scene, { title: "Vieux", texte: "ancien" }] });
  const piece = file(app, "piece.json", fresh);

  await chooseJson(app, piece);
  await flashIs(app, "nouveau projet importé ✓");
  let s = await state(app);
  assert.deepEqual(s.list.at(-1), { name: "Pièce", file: "piece.js", type: "theatre" });
  assert.equal(s.file, "piece.js");
  assert.equal(s.type, "theatre");
  assert.equal(s.projTitle, "Pièce");
  assert.equal(s.beats[0].id, "c_1");
  assert.deepEqual([s.beats[1].t, s.beats[1].full], ["Vieux", "<div>ancien</div>"], "older keys accepted, a plain text as markup");

  // Back on the first project, the same file again: a third project, counter 2.
  await app.exec(`const s = document.getElementById('projSel'); s.value = 'roman.js'; s.dispatchEvent(new Event('change'))`);
  await chooseJson(app, piece);
  await flashIs(app, "nouveau projet importé ✓");
  s = await state(app);
  assert.deepEqual(
    s.list.map((e) => e.file),
    ["roman.js", "l-ete-a-noel.js", "piece.js", "piece-2.js"],
  );
  const after = await stored(app);
  assert.equal(after["qelm:ovr:roman.js"], before["qelm:ovr:roman.js"], "the open project is left as it was");
  assert.equal(after["qelm:cur"], "piece-2.js");
  assert.equal(
    after["qelm:idx"],
    '[{"name":"Roman","file":"roman.js","type":"livre"},{"name":"L\'Été à Noël","file":"l-ete-a-noel.js","type":"theatre"},' +
      '{"name":"Pièce","file":"piece.js","type":"theatre"},{"name":"Pièce","file":"piece-2.js","type":"theatre"}]',
  );

  // A title (trimmed) naming another existing project still makes a new one.
  await chooseJson(app, path);
  await flashIs(app, "nouveau projet importé ✓");
  assert.equal((await state(app)).file, "l-ete-a-noel-2.js");
  await app.quit();
});

test("titles and types come from the file, or from its name", async () => {
  const app = await start(profiles, workspace([other]));
  const list = [card("c_a", "A"), card("c_b", "B")];
  const cases = [
    // [file name, content, expected: in place, or the new index entry]
    ["Roman.json", JSON.stringify(list), "in place"],
    ["Ailleurs.json", JSON.stringify(list), { name: "Ailleurs", file: "ailleurs.js", type: "libre" }],
    ["mon.roman.v2.json", "\uFEFF  " + JSON.stringify({ cards: list }) + "\n", { name: "mon.roman.v2", file: "mon-roman-v2.js", type: "libre" }],
    ["x.json", JSON.stringify({ title: "", beats: list }), { name: "x", file: "x.js", type: "libre" }],
    ["y.json", JSON.stringify({ title: "Bizarre", type: "bizarre", cards: list }), { name: "Bizarre", file: "bizarre.js", type: "bizarre" }],
    ["vide.json", JSON.stringify({ title: "Vide", cards: [] }), { name: "Vide", file: "vide.js", type: "libre" }],
  ];
  for (const [name, content, expected] of cases) {
    await app.exec(`const s = document.getElementById('projSel'); s.value = 'roman.js'; s.dispatchEvent(new Event('change'))`);
    await chooseJson(app, file(app, name, content));
    await flashIs(app, expected === "in place" ? "projet importé ✓" : "nouveau projet importé ✓");
    const s = await state(app);
    if (expected === "in place") {
      assert.equal(s.file, "roman.js", name);
      assert.deepEqual(s.beats, list, name);
    } else {
      assert.deepEqual(s.list.at(-1), expected, name);
      assert.equal(s.file, expected.file, name);
    }
  }
  assert.equal(await app.exec("return document.querySelectorAll('#list .card').length"), 0, "the empty list is shown empty");
  assert.equal((await stored(app))["qelm:ovr:vide.js"], "[]");

  // In place: a registry type changes the project's type, an unknown one does not.
  await app.exec(`const s = document.getElementById('projSel'); s.value = 'roman.js'; s.dispatchEvent(new Event('change'))`);
  await chooseJson(app, file(app, "Roman.json", JSON.stringify({ title: "Roman", type: "inconnu", cards: list })));
  await flashIs(app, "projet importé ✓");
  assert.equal((await state(app)).list[0].type, "livre");
  await chooseJson(app, file(app, "Roman.json", JSON.stringify({ title: "Roman", type: "poesie", cards: list })));
  // The first import's flash may still show: the state is awaited.
  await until(async () => (await state(app)).type === "poesie", "the second import did not land");
  await flashIs(app, "projet importé ✓");
  const s = await state(app);
  assert.deepEqual([s.list[0].type, s.type], ["poesie", "poesie"]);
  assert.equal(JSON.parse((await stored(app))["qelm:idx"])[0].type, "poesie");
  await app.quit();
});

test("a file that cannot be used gives its alert and changes nothing", async () => {
  const app = await start(profiles, workspace([other, theatre]));
  const before = await stored(app);
  const view = await state(app);
  const cases = [
    ["pas-json.json", "{ ceci n'est pas du JSON", /^JSON illisible : .+/],
    ["sans-liste.json", JSON.stringify({ title: "Roman", cards: { a: 1 } }), /^Ce fichier ne contient pas de liste de cartouches\.$/],
    ["nombre.json", "42", /^Ce fichier ne contient pas de liste de cartouches\.$/],
  ];
  for (const [name, content, message] of cases) {
    await chooseJson(app, file(app, name, content));
    assert.match(await answerBox(app), message, name);
  }
  // A chosen path that is no readable file (a folder named like one).
  const gone = join(app.profile.root, "dossier.json");
  mkdirSync(gone);
  await chooseJson(app, gone);
  assert.equal(await answerBox(app), "Lecture du fichier impossible.");

  const s = await state(app);
  assert.deepEqual([s.beats, s.list, s.file], [view.beats, view.list, view.file]);
  assert.deepEqual(await stored(app), before);
  await app.quit();
});

// 40 cartouches, each with a full history of 25 versions: about 25 MB.
export function bigProject() {
  const paragraph = "Le vent se lève sur la lande, il faut tenter de vivre — « encore ». ".repeat(12);
  const text = (k, v) => `<p>${k}.${v} ${paragraph.repeat(30)}</p>`;
  const cards = Array.from({ length: 40 }, (_, k) =>
    card(`c_big_${k}`, `Chapitre ${k + 1}`, {
      full: text(k, 99),
      hist: Array.from({ length: 25 }, (_, v) => ({ ts: 1700000000000 - v * 60000, full: text(k, v) })),
    }),
  );
  return { title: "Gros roman", type: "livre", cards };
}

test("a 25 MB project with full version histories imports whole", async () => {
  const app = await start(profiles, workspace([other]));
  const project = bigProject();
  const content = JSON.stringify(project, null, 2);
  assert.ok(content.length > 25e6, `${content.length} characters`);
  await chooseJson(app, file(app, "gros.json", content));
  await until(async () => (await app.exec("return tessaryn.ws.PROJ_FILE")) === "gros-roman.js", "imported", 60000);
  const s = await app.exec(`return {
    file: tessaryn.ws.PROJ_FILE,
    ids: tessaryn.ws.beats.map((c) => c.id),
    versions: tessaryn.ws.beats.map((c) => c.hist.length),
    chars: JSON.stringify(tessaryn.ws.beats).length,
  }`);
  assert.equal(s.file, "gros-roman.js");
  assert.deepEqual(s.ids, project.cards.map((c) => c.id));
  assert.deepEqual(s.versions, project.cards.map(() => 25));
  assert.equal(s.chars, JSON.stringify(project.cards).length);
  assert.equal((await stored(app))["qelm:ovr:gros-roman.js"], JSON.stringify(project.cards), "stored whole");
  await app.quit();
});
