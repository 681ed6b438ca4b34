// The notes' storage: one key per project file (or "default"), what a stored
// value reads as, and the edits the author makes.
import assert from "node:assert/strict";
import { test } from "node:test";
import * as kv from "../../ui/platform/kv.js";
import { ws } from "../../ui/model/state.js";
import { NOTES, notesKey, notesKeyFor, notesLoad, parseNotes } from "../../ui/model/notes.js";
import { noteAdd, noteDel, noteEdit } from "../../ui/commands/notes.js";

const stored = () => JSON.parse(kv.getItem(notesKey()));

test("each project file has its own key; no project means default", () => {
  const cases = [
    ["roman.js", "qelm:notes2:roman.js"],
    ["nouveau-projet.js", "qelm:notes2:nouveau-projet.js"],
    [null, "qelm:notes2:default"],
    ["", "qelm:notes2:default"],
  ];
  for (const [file, key] of cases) {
    ws.PROJ_FILE = file;
    assert.equal(notesKey(), key);
    assert.equal(notesKeyFor(file), key);
  }
});

test("a stored value that is not a list reads as no notes; entries that are not records are left out", () => {
  const note = { t: "a", s: "[ÉCRIT]", x: "b" };
  const cases = [
    [null, []],
    ["text", []],
    [{ t: "x" }, []],
    [42, []],
    [[], []],
    [[note], [note]],
    [[null, 3, "x", [note], note], [note]],
  ];
  for (const [value, notes] of cases) assert.deepEqual(parseNotes(value), notes, JSON.stringify(value));
  ws.PROJ_FILE = "broken.js";
  kv.setItem(notesKey(), "{not json");
  NOTES.push({ t: "left over" });
  notesLoad();
  assert.deepEqual(NOTES, []);
});

test("adding puts an empty note on top, edits change one field, deleting removes it; each is stored", () => {
  ws.PROJ_FILE = "edits.js";
  notesLoad();
  noteAdd();
  noteEdit(0, "t", "first");
  noteAdd();
  assert.deepEqual(stored(), [
    { t: "", s: "[À DÉVELOPPER]", x: "" },
    { t: "first", s: "[À DÉVELOPPER]", x: "" },
  ]);
  noteEdit(1, "x", "line 1\nline 2");
  noteEdit(1, "s", "[ÉCRIT]");
  for (const [i, field] of [[5, "t"], [-1, "t"], [0, "constructor"], [0, "__proto__"], ["0", "t"]]) noteEdit(i, field, "ignored");
  assert.deepEqual(stored()[1], { t: "first", s: "[ÉCRIT]", x: "line 1\nline 2" });
  assert.deepEqual(stored()[0], { t: "", s: "[À DÉVELOPPER]", x: "" });
  noteDel(7);
  noteDel(0);
  assert.deepEqual(stored(), [{ t: "first", s: "[ÉCRIT]", x: "line 1\nline 2" }]);
  ws.PROJ_FILE = "other.js";
  notesLoad();
  assert.deepEqual(NOTES, []);
  ws.PROJ_FILE = "edits.js";
  notesLoad();
  assert.equal(NOTES[0].t, "first");
});
