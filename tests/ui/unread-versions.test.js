// A project read with its cards' versions left as stored text: it must read
// as JSON.parse reads it, write back as JSON.stringify writes it, and parse
// a card's versions only when they are read.
import assert from "node:assert/strict";
import { test } from "node:test";
import { on } from "../../ui/platform/hub.js";
import { EV } from "../../ui/platform/events.js";
import { parseProject, unreadVersions } from "../../ui/model/unread-versions.js";
import { adoptStored, projectValue } from "../../ui/model/project-json.js";
import { normCard } from "../../ui/model/records.js";
import { addVersion, versionCount } from "../../ui/model/versions.js";

const tricky = ['guillemets " et \\ barre \\"', "\\", 'fin \\\\"', "é — ’ 😀 \u2028", "<p class=\"a\">x</p>"];
const versionsOf = (n, stem = "v") => Array.from({ length: n }, (_, k) => ({ ts: 1000 + k, full: stem + tricky[k % tricky.length] }));
const card = (id, hist, extra = {}) => ({ id, t: "T " + id, full: "texte " + id, ...(hist === undefined ? {} : { hist }), ...extra });

test("stored projects of every shape read as JSON.parse reads them", () => {
  // [name, text, versions left unread]
  const cases = [
    ["as the page writes it", JSON.stringify([card("a", versionsOf(3)), card("b", []), card("c", versionsOf(25))]), true],
    ["spaced out", JSON.stringify([card("a", versionsOf(2)), card("b", versionsOf(1))], null, 2), true],
    ["versions before the other members", JSON.stringify([{ hist: versionsOf(2), id: "a", full: "x" }]), true],
    ["no versions, or not a list", JSON.stringify([card("a"), card("b", "pas une liste"), card("c", null), card("d", { 0: "x" })]), false],
    ["items that are not cards", JSON.stringify([1, "deux", null, [card("x", versionsOf(1))], card("a", versionsOf(2)), true]), true],
    ["an empty list", "[]", false],
    ["not a list", JSON.stringify(card("a", versionsOf(2))), false],
    ["a member named with escapes", '[{"hi\\u0073t":[{"full":"a"}],"id":"a"}]', false],
    ["versions named twice (the last counts)", '[{"hist":[{"full":"premier"}],"id":"a","hist":[{"full":"second"}]}]', false],
    ["numbers of every form", '[{"id":"a","n":-0.5e+3,"hist":[{"ts":0,"full":"x"},{"ts":12.25E-1,"full":"y"}]}]', true],
    ["nested deep", JSON.stringify([card("a", versionsOf(1), { deep: JSON.parse("[".repeat(200) + "]".repeat(200)) })]), true],
  ];
  for (const [name, text, unread] of cases) {
    const cards = parseProject(text);
    assert.equal(Array.isArray(cards) && cards.some((c) => unreadVersions(c) !== null), unread, `${name}: left unread`);
    assert.deepEqual(cards, JSON.parse(text), name);
    assert.equal(JSON.stringify(cards), JSON.stringify(JSON.parse(text)), `${name}: members in their order`);
  }
  for (const text of ["", "[", "[{}", '[{"hist":[1,]}]', '[{"hist":[1] "id":2}]', '[{"id":"a"}] x', "[truex]", '[{"id":"a}]']) {
    assert.throws(() => JSON.parse(text));
    assert.throws(() => parseProject(text), SyntaxError, JSON.stringify(text));
  }
});

test("versions stay unread until read, and the project writes back byte for byte meanwhile", () => {
  const written = [card("a", versionsOf(25, "a")), card("b", versionsOf(3, "b")), card("c", [])];
  const text = JSON.stringify(written);
  const cards = parseProject(text);
  assert.deepEqual(cards.map(versionCount), [25, 3, 0]);
  assert.ok(cards.every((c) => unreadVersions(c)), "counted without reading");
  let adopted = null;
  const adoption = adoptStored(cards, text, (output) => (adopted = output));
  while (adoption.step());
  assert.notEqual(adopted, null, "the stored text is what the cards give");
  assert.ok(cards.every((c) => unreadVersions(c)), "adopted without reading");

  cards[0].full += " tapé";
  const typed = projectValue(cards);
  assert.equal(typed.edit.base, adopted);
  assert.ok(typed.edit.remove < 100, "a keystroke travels as the keystroke");
  assert.equal(text.slice(0, typed.edit.at) + typed.edit.insert + text.slice(typed.edit.at + typed.edit.remove), typed.text());
  written[0].full += " tapé";
  assert.equal(typed.text(), JSON.stringify(written));
  assert.ok(cards.every((c) => unreadVersions(c)), "written without reading");

  // A card kept through normCard keeps its versions unread and in place.
  const kept = normCard(cards[1]);
  assert.ok(unreadVersions(kept));
  assert.equal(JSON.stringify(kept), JSON.stringify(normCard(written[1])));

  // Reading one card's versions leaves the others unread; a new version and
  // a restored member order write back as JSON.stringify does.
  addVersion(cards[1], "nouvelle", 7);
  addVersion(written[1], "nouvelle", 7);
  assert.equal(unreadVersions(cards[1]), null);
  assert.ok(unreadVersions(cards[0]));
  const versioned = projectValue(cards);
  assert.equal(versioned.text(), JSON.stringify(written));
  assert.equal(typed.text().slice(0, versioned.edit.at) + versioned.edit.insert + typed.text().slice(versioned.edit.at + versioned.edit.remove), versioned.text());
  cards[0].hist = [];
  written[0].hist = [];
  assert.equal(projectValue(cards).text(), JSON.stringify(written), "versions replaced unread");
});

test("versions stored otherwise than the page writes them are written back as it writes them", () => {
  // [versions as stored, written as the page writes them]
  const cases = [
    ['[{"ts":1,"full":"a"}]', true],
    ['[{"ts":-1.5e-7,"full":"\\" \\\\ \\b\\f\\n\\r\\t \\u0000 \\u001f \\u000b"}]', true],
    ["[]", true],
    ['[ {"ts":1,"full":"a"}]', false],
    ['[{"ts" :1,"full":"a"}]', false],
    ['[{"ts":1,"full":"\\/"}]', false],
    ['[{"ts":1,"full":"\\u00e9"}]', false],
    ['[{"ts":1,"full":"\\u001F"}]', false],
    ['[{"ts":1,"full":"\\u0008"}]', false],
    ['[{"ts":1,"full":"\\ud83d\\ude00"}]', false],
    ['[{"ts":-0,"full":"a"}]', false],
    ['[{"ts":1.0,"full":"a"}]', false],
    ['[{"ts":1E3,"full":"a"}]', false],
    ['[{"ts":1,"ts":2,"full":"a"}]', false],
  ];
  for (const [hist, canonical] of cases) {
    for (const adopted of [true, false]) {
      const text = `[{"id":"a","full":"x","hist":${hist}},{"id":"b","full":"y","hist":[]}]`;
      const cards = parseProject(text);
      assert.equal(unreadVersions(cards[0]).canonical, canonical, hist);
      const adoption = adoptStored(cards, adopted ? text : null);
      while (adoption.step());
      cards[1].full += "!";
      const expected = JSON.parse(text);
      expected[1].full += "!";
      assert.equal(projectValue(cards).text(), JSON.stringify(expected), `${hist}, adopted: ${adopted}`);
    }
  }
});

test("versions whose stored text cannot be read give an empty list and say so; the rest of the project reads", () => {
  const notices = [];
  const stop = on(EV.NOTICE, ({ message }) => notices.push(message));
  try {
    const cards = parseProject('[{"id":"a","hist":[{"full":"\\x"}]},{"id":"b","hist":[{"full":"lu"}]}]');
    assert.equal(notices.length, 0, "nothing said before they are read");
    assert.deepEqual(cards[1].hist, [{ full: "lu" }]);
    assert.deepEqual(cards[0].hist, []);
    assert.equal(notices.length, 1);
  } finally {
    stop();
  }
});
