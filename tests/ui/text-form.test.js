// A cartouche's text is stored as the editor's markup: plain text is
// converted once, with every "<" and "&" kept a character, and a stored
// value is taken for plain only when it holds no tag the editors write.
import assert from "node:assert/strict";
import { test } from "node:test";
import { holdsEditorTag, plainToMarkup, storedMarkup, versionsInMarkup } from "../../ui/model/text-form.js";
import { normCard } from "../../ui/model/records.js";
import { buildFromDoc } from "../../ui/model/manuscript.js";

test("plain text becomes one div per line with its characters escaped", () => {
  const cases = [
    ["", ""],
    ["Bonjour", "<div>Bonjour</div>"],
    ["a\n\nb", "<div>a</div><div><br></div><div>b</div>"],
    ["a\r\nb", "<div>a</div><div>b</div>"],
    ["\n", "<div><br></div><div><br></div>"],
    ["  ", "<div>  </div>"],
    ["Il dit <<Bonjour>> ; si a<b alors c.", "<div>Il dit &lt;&lt;Bonjour&gt;&gt; ; si a&lt;b alors c.</div>"],
    ["<b>gras</b> écrit", "<div>&lt;b&gt;gras&lt;/b&gt; écrit</div>"],
    ["&amp; écrit", "<div>&amp;amp; écrit</div>"],
    ['« guillemets » "droits" l\'apostrophe', '<div>« guillemets » "droits" l\'apostrophe</div>'],
    ["a\u00a0b", "<div>a&nbsp;b</div>"],
  ];
  for (const [plain, markup] of cases) assert.equal(plainToMarkup(plain), markup, JSON.stringify(plain));
  assert.equal(plainToMarkup(null), "");
});

test("a stored value is plain unless it holds a tag the editors write", () => {
  // [stored value, read as markup]
  const cases = [
    ["Il dit <<Bonjour>> puis tapa <Entrée> ; si a<b alors c.", false],
    ["a<b alors c", false],
    ["a < b > c", false],
    ["&amp; et &lt;i&gt; écrits", false],
    ["<Entrée> <img src=x> <a href=y>", false],
    ["x<br>y", true],
    ["x<br/>y", true],
    ["<div>a</div>", true],
    ["<DIV>a</DIV>", true],
    ["Un<div>deux</div>", true],
    ["<b>gras</b>", true],
    ["fin</i>", true],
    ['<span style="background-color: rgba(157, 194, 58, 0.5);">validé</span>', true],
    ['<div class="el-scene">INT. NUIT</div>', true],
    ['<font color="#ff0000">x</font>', true],
    ["<p>para</p>", true],
    ["<h2>Acte</h2>", true],
  ];
  for (const [value, markup] of cases) assert.equal(holdsEditorTag(value), markup, value);
});

test("converting is done once: markup, empty and non-text values stay as they are", () => {
  for (const plain of ["a<b", "a\n\nb", "<<B alors>> écrit", "&amp;", " ", "\n"]) {
    const once = storedMarkup(plain);
    assert.notEqual(once, plain);
    assert.equal(storedMarkup(once), once, JSON.stringify(plain));
  }
  for (const same of ["", "<div>a</div>", "Un<br>deux", null, undefined, 42]) assert.equal(storedMarkup(same), same);
});

test("versions in plain text are converted; others keep their objects", () => {
  const rich = { ts: 1, full: "<div>a</div>" };
  const odd = ["pas un objet", null, { ts: 2 }];
  const plain = { ts: 3, full: "a<b", extra: "gardé" };
  const hist = [rich, ...odd, plain];
  const out = versionsInMarkup(hist);
  assert.notEqual(out, hist);
  assert.equal(out[0], rich);
  assert.deepEqual(out.slice(1, 4), odd);
  assert.deepEqual(out[4], { ts: 3, full: "<div>a&lt;b</div>", extra: "gardé" });
  assert.deepEqual(Object.keys(out[4]), ["ts", "full", "extra"]);
  assert.equal(hist[4].full, "a<b", "the list read is not changed");
  const allRich = [rich];
  assert.equal(versionsInMarkup(allRich), allRich);
});

test("every way a card comes in gives its text and versions as markup", () => {
  const paragraphs = [
    { text: "Chapitre 1", level: 1 },
    { text: "Il dit <<Bonjour>> puis tapa <Entrée> ; si a<b alors c.", level: 0 },
    { text: "&amp; <b>", level: 0 },
  ];
  const [imported] = buildFromDoc(paragraphs, { mode: "level", level: 1, sectionLevel: 0 }, 5);
  const body = "<div>Il dit &lt;&lt;Bonjour&gt;&gt; puis tapa &lt;Entrée&gt; ; si a&lt;b alors c.</div><div><br></div><div>&amp;amp; &lt;b&gt;</div>";
  assert.equal(imported.full, body);
  assert.deepEqual(imported.hist, [{ ts: 5, full: body }]);
  assert.equal(imported.x, "Il dit <<Bonjour>> puis tapa <Entrée> ; si a<b alors c. &amp; <b>", "the summary stays plain");
  assert.equal(normCard(imported).full, body, "normalising converts nothing twice");

  // A project file or a stored project of an older version: plain texts, read or unread versions.
  const old = { id: "c_1", full: "a<b", hist: [{ ts: 1, full: "a<b" }, { ts: 0, full: "<div>x</div>" }] };
  const fromFile = normCard(JSON.parse(JSON.stringify(old)));
  assert.equal(fromFile.full, "<div>a&lt;b</div>");
  assert.deepEqual(fromFile.hist, [{ ts: 1, full: "<div>a&lt;b</div>" }, { ts: 0, full: "<div>x</div>" }]);
  assert.equal(normCard({ texte: "x & y" }).full, "<div>x &amp; y</div>", "the older key too");

});

