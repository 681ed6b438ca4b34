// Finding and replacing in stored texts: the matches an author expects and
// replacements that change characters only, never the markup around them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { fold, keepCase, makeQuery, matchesIn } from "../../ui/model/find-match.js";
import { replaceIn, searchText } from "../../ui/model/find-text.js";

const found = (text, q, options = {}) => {
  const query = makeQuery(q, options);
  const m = matchesIn(text, query);
  const out = [];
  for (let k = 0; k < m.length; k += 2) out.push(text.slice(m[k], m[k + 1]));
  return out;
};

test("matches follow the options", () => {
  const cases = [
    // [text, query, options, expected matches]
    ["Jean, jean et JEAN.", "jean", {}, ["Jean", "jean", "JEAN"]],
    ["Jean, jean et JEAN.", "Jean", { matchCase: true }, ["Jean"]],
    ["Jeanne et Jean-Pierre, (Jean) Jean.", "Jean", { wholeWord: true }, ["Jean", "Jean", "Jean"]],
    ["l'homme, L’homme et hommes", "homme", { wholeWord: true }, ["homme", "homme"]],
    ["l'homme", "l'homme", {}, ["l'homme"]],
    ["été, ete, ÉTÉ", "ete", { ignoreAccents: true }, ["été", "ete", "ÉTÉ"]],
    ["été, ete", "été", {}, ["été"]],
    ["un cœur, un coeur", "coeur", { ignoreAccents: true }, ["cœur", "coeur"]],
    ["un cœur, un coeur", "cœur", { ignoreAccents: true }, ["cœur", "coeur"]],
    ["élan élan", "élan", { wholeWord: true, ignoreAccents: true }, ["élan", "élan"]],
    ["a.b axb", "a.b", {}, ["a.b"]],
    ["a.b axb", "a.b", { regex: true }, ["a.b", "axb"]],
    ["Paul\nPaul", "Paul\\sPaul", { regex: true }, []],
    ["Paul Paul", "Paul\\sPaul", { regex: true }, ["Paul Paul"]],
  ];
  for (const [text, q, options, expected] of cases) assert.deepEqual(found(text, q, options), expected, `${q} in ${text}`);
});

test("a query that cannot search is refused with a reason", () => {
  for (const [q, options, reason] of [
    ["", {}, /rien à chercher/],
    ["(a", { regex: true }, /expression invalide/],
    ["a*", { regex: true }, /vide/],
    ["x|", { regex: true }, /vide/],
  ]) {
    assert.match(makeQuery(q, options).error, reason, q);
  }
  assert.equal(makeQuery("(a", {}).error, undefined, "a literal query is never an expression");
});

test("folding keeps the way back to the text's own indices", () => {
  const { text, map } = fold("Cœur épris");
  assert.equal(text, "Coeur epris");
  assert.equal(map.length, text.length + 1);
  assert.equal(map[2], 1);
  assert.equal(map[3], 2);
  assert.equal(fold("plain").map, null);
});

test("the replacement takes the case of the match", () => {
  for (const [match, typed, expected] of [
    ["JEAN", "Julien", "JULIEN"],
    ["Jean", "julien", "Julien"],
    ["jean", "Julien", "julien"],
    ["jEaN", "Julien", "Julien"],
    ["J", "julien", "Julien"],
    ["12", "Julien", "Julien"],
    ["Élise", "émile", "Émile"],
  ]) {
    assert.equal(keepCase(match, typed), expected, `${match} → ${typed}`);
  }
});

test("the searched text is the text shown, line by line", () => {
  for (const [markup, text] of [
    ["<div>Un <b>mot</b></div><div>deux</div>", "\nUn mot\n\ndeux\n"],
    ["Un<br>deux", "Un\ndeux"],
    ["<div>a &amp; b &lt;c&gt; d&nbsp;e &#233;</div>", "\na & b <c> d e é\n"],
    ["<div>&unknown; x</div>", "\n&unknown; x\n"],
  ]) {
    assert.equal(searchText(markup, true), text, markup);
  }
  assert.equal(searchText("a <b> c", false), "a <b> c", "a title is plain text");
});

const replaced = (markup, q, by, options = {}, pick = null) =>
  replaceIn(markup, true, makeQuery(q, options), (m) => (options.keepCase ? keepCase(m, by) : by), pick);

test("replacing changes the text between the tags only", () => {
  const cases = [
    // [markup, query, replacement, options, expected markup]
    ["<div>Jean part.</div>", "Jean", "Julien", {}, "<div>Julien part.</div>"],
    ["<div><b>Jean</b> et <i>Jean</i></div>", "Jean", "Julien", {}, "<div><b>Julien</b> et <i>Julien</i></div>"],
    // Styles around and inside a match stay; a match over two runs goes into the first one's style.
    ["<div>Je<b>an</b> part</div>", "Jean", "Julien", {}, "<div>Julien<b></b> part</div>"],
    ["<div><b>Je</b>an part</div>", "Jean", "Julien", {}, "<div><b>Julien</b> part</div>"],
    [
      '<div>le <span style="background-color: rgba(157, 194, 58, 0.5);">Jean</span> vu</div>',
      "Jean",
      "Julien",
      {},
      '<div>le <span style="background-color: rgba(157, 194, 58, 0.5);">Julien</span> vu</div>',
    ],
    ["<div>a &amp; b</div>", "a & b", "x", {}, "<div>x</div>"],
    ["<div>Tom &amp; Jean</div>", "Jean", "Julien", {}, "<div>Tom &amp; Julien</div>"],
    // What the author types is stored as characters.
    ["<div>Jean</div>", "Jean", '<b>"J" & Cie</b>', {}, '<div>&lt;b&gt;"J" &amp; Cie&lt;/b&gt;</div>'],
    ["<div>JEAN et Jean</div>", "jean", "julien", { keepCase: true }, "<div>JULIEN et Julien</div>"],
    ["<div>Jean</div><div>Jean</div>", "Jean", "Paul", {}, "<div>Paul</div><div>Paul</div>"],
    ["<div>l'homme et l’homme</div>", "homme", "enfant", { wholeWord: true }, "<div>l'enfant et l’enfant</div>"],
    ["<div>Jean-Pierre</div>", "Jean", "Paul", { wholeWord: true }, "<div>Paul-Pierre</div>"],
    ["<div>d&nbsp;Jean</div>", "d Jean", "x", {}, "<div>x</div>"],
    ["<div>&unknown; Jean</div>", "Jean", "x", {}, "<div>&unknown; x</div>"],
    ['<div class="el-character">JEAN</div>', "jean", "julien", { keepCase: true }, '<div class="el-character">JULIEN</div>'],
    ["<div>rien</div>", "Jean", "x", {}, "<div>rien</div>"],
  ];
  for (const [markup, q, by, options, expected] of cases) assert.equal(replaced(markup, q, by, options).value, expected, markup);
});

test("one match is replaced by its number, the others stay", () => {
  assert.deepEqual(replaced("<div>a Jean b <i>Jean</i> c Jean</div>", "Jean", "X", {}, 1), {
    value: "<div>a Jean b <i>X</i> c Jean</div>",
    count: 1,
  });
  assert.equal(replaceIn("Jean et Jean", false, makeQuery("jean"), () => "Paul", 1).value, "Jean et Paul");
});

test("a tag name or an attribute is never matched", () => {
  const markup = '<div class="div"><span style="font-weight: bold;">bold div</span></div>';
  assert.equal(replaced(markup, "div", "X").value, '<div class="div"><span style="font-weight: bold;">bold X</span></div>');
  assert.equal(replaced(markup, "bold", "X").value, '<div class="div"><span style="font-weight: bold;">X div</span></div>');
});

test("counting gives as many matches as finding them", async () => {
  const { countIn } = await import("../../ui/model/find-match.js");
  const text = "Jean, jean-Pierre, Jeanne, l'été, ÉTÉ, cœur, coeur\nJean";
  for (const [q, options] of [["jean", {}], ["jean", { wholeWord: true }], ["ete", { ignoreAccents: true }], ["coeur", { ignoreAccents: true }], ["J.an", { regex: true }]]) {
    const query = makeQuery(q, options);
    assert.equal(countIn(text, query), matchesIn(text, query).length / 2, q);
  }
});
