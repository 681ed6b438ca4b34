// Cartouche and project records: normalisation, file names, type labels.
import assert from "node:assert/strict";
import { test } from "node:test";
import { ws } from "../../ui/model/state.js";
import {
  cardId,
  curProjType,
  groupLabel,
  newProjectFile,
  normCard,
  seedCards,
  slug,
} from "../../ui/model/records.js";

const ID = /^c_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

test("normCard fills defaults, takes older keys, keeps identity and drops the rest", () => {
  const empty = normCard();
  assert.match(empty.id, ID);
  assert.deepEqual({ ...empty, id: "x" }, { id: "x", p: "I", t: "", r: "", s: "[À DÉVELOPPER]", x: "", full: "", hist: [] });
  assert.deepEqual(Object.keys(normCard({ zz: 1, full: "a", id: "c_1" })), ["id", "p", "t", "r", "s", "x", "full", "hist"]);
  const cases = [
    [{ title: "Ancien", texte: "txt" }, { t: "Ancien", full: "<div>txt</div>" }],
    [{ t: "Neuf", title: "Ancien" }, { t: "Neuf" }],
    [{ t: "", title: "Ancien" }, { t: "Ancien" }],
    [{ p: "", s: "" }, { p: "I", s: "[À DÉVELOPPER]" }],
    [{ hist: { ts: 1 } }, { hist: [] }],
    [{ t: 0, x: false }, { t: "", x: "" }],
    [{ t: 42 }, { t: 42 }], // values of another kind pass through
  ];
  for (const [input, expected] of cases) {
    const out = normCard(input);
    for (const [k, v] of Object.entries(expected)) assert.deepEqual(out[k], v, JSON.stringify(input));
  }
  const hist = [{ ts: 1, full: "<div>v</div>" }];
  const kept = normCard({ id: "c_keep", hist });
  assert.equal(kept.id, "c_keep");
  assert.equal(kept.hist, hist);
  assert.notEqual(normCard({ id: "" }).id, "");
  assert.notEqual(cardId(), cardId());
});

test("the starter content is copied, never shared", () => {
  const a = seedCards();
  a[0].t = "changé";
  assert.equal(seedCards()[0].t, "Chapitre 1");
  assert.deepEqual(Object.keys(seedCards()[0]), ["id", "p", "t", "r", "s", "x", "full"]);
});

test("slug", () => {
  const cases = [
    ["Les Misérables", "les-miserables"],
    ["  ÉTÉ 1942 !! ", "ete-1942"],
    ["L'Étranger", "l-etranger"],
    ["Cœur", "c-ur"],
    ["œ", "projet"],
    ["東京物語", "projet"],
    ["Ἰλιάς", "projet"],
    ["ﬁn", "fin"], // compatibility decomposition
    ["", "projet"],
    [undefined, "projet"],
    [null, "projet"],
  ];
  for (const [input, out] of cases) assert.equal(slug(input), out, String(input));
});

test("new project file names are unique in the index", () => {
  const list = [{ file: "roman.js" }, { file: "roman-2.js" }, { file: "essai-3.js" }];
  assert.equal(newProjectFile("Roman", list), "roman-3.js");
  assert.equal(newProjectFile("Essai", list), "essai.js");
  assert.equal(newProjectFile("Nouveau", []), "nouveau.js");
});

test("group label and project type", () => {
  ws.PROJ_LIST = [{ name: "A", file: "a.js" }, { name: "B", file: "b.js", type: "theatre" }];
  const cases = [
    ["theatre", "Acte"],
    ["scenario", "Séquence"],
    ["inconnu", "Section"],
    ["constructor", "Section"],
    ["__proto__", "Section"],
  ];
  for (const [type, label] of cases) {
    ws.CUR_TYPE = type;
    assert.equal(groupLabel(), label, type);
  }
  ws.PROJ_FILE = "a.js";
  assert.equal(curProjType(), "libre");
  ws.PROJ_FILE = "b.js";
  assert.equal(curProjType(), "theatre");
  ws.PROJ_FILE = "absent.js";
  assert.equal(curProjType(), "libre");
});
