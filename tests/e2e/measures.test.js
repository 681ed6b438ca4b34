// The text measures, run in the page's own engine.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { cleanup, launch } from "./harness.js";
import { LINES, LOOSE } from "../ui/stored-lines.js";

const GREEN = 'style="background-color: rgba(157, 194, 58, 0.5);"';
const green = (inner) => `<span ${GREEN}>${inner}</span>`;

const TO_TEXT = [
  [null, ""],
  ["", ""],
  ["Un<br>deux", "Un\ndeux"],
  ["<div>Un</div><div>deux</div>", "Un\ndeux\n"],
  ["x<br>a&nbsp;b", "x\na b"],
  ["a\n\n\n\n\nb", "a\n\n\n\n\nb"],
  ["a&amp;b &lt;i&gt;", "a&amp;b &lt;i&gt;"],
  ["&lt;b&gt; &amp; co<br>", "<b> & co\n"],
  ["a<BR>b< br />c<br/>d<br\t>e", "a\nb\nc\nd\ne"],
  ['a<br class="x">b', "ab"],
  ["<DIV>a</DIV>b", "a\nb"],
  ["<p>Un</p><p>deux</p>", "Un\ndeux\n"],
  ["<ul><li>a</li><li>b</li></ul>", "a\nb\n"],
  ["<div>a</div><div><br></div><div><br></div><div><br></div><div>b</div>", "a\n\nb\n"],
  ["x<br> <br> <br>y", "x\n\n\ny"],
  ["fin  <br>suite", "fin\nsuite"],
  ["1 < 2", "1 < 2"],
  [green("b c") + " d", "b c d"],
  ['<div class="el-scene">INT. NUIT</div><div class="el-action">Il pleut.</div>', "INT. NUIT\nIl pleut.\n"],
  // A text run followed by a block is a line of its own.
  ["Un<div>deux</div>", "Un\ndeux\n"],
  ["Un <div>deux</div>", "Un\ndeux\n"],
  ["<b>Un</b><div>deux</div>", "Un\ndeux\n"],
  ["<i>Un</i> <b></b><div>deux</div>", "Un\ndeux\n"],
  ["<div>Un</div>deux<div>trois</div>", "Un\ndeux\ntrois\n"],
  ["<div>Un<div>deux</div></div>", "Un\ndeux\n\n"],
  ["Un<br><div>deux</div>", "Un\ndeux\n"],
  ["<div>a</div>\n<div>b</div>", "a\n\nb\n"],
  ["titre<h2>Acte</h2>", "titre\nActe\n"],
  // What the area stores for a line without markup comes back as typed.
  ["<div>a &amp; b &lt;c&gt;</div>", "a & b <c>\n"],
];

const NWORDS = [
  ["", 0],
  [null, 0],
  ["  \n\t\u00a0 ", 0],
  ["<div><br></div>", 0],
  ["Bonjour !", 2],
  ["l'été dernier", 2],
  ["a — b « c »", 6],
  ["porte-monnaie", 1],
  ["<div>un deux</div><div>trois</div>", 3],
  ["Un<div>deux</div>", 2],
  ["<b>Un</b><div>deux</div><div>trois</div>", 3],
  ["un\u00a0deux\u202ftrois\u3000quatre\u2009cinq\ufeffsix", 6],
  ["un\u200bdeux", 1],
  ["un&nbsp;deux", 1],
  ["<b>un</b>&nbsp;deux", 2],
  ['a<br class="x">b', 1],
  ["a<br>b", 2],
  ["<div>a <i>b</i> c</div>", 3],
  // Long texts are counted once and remembered; a changed one is counted again.
  ["<div>mot</div>".repeat(400), 400],
  ["<div>mot</div>".repeat(400), 400],
  ["<div>mot</div>".repeat(400) + "fin", 401],
];

const VALWORDS = [
  [null, 0],
  ["", 0],
  ["un deux", 0],
  [green("un deux") + " trois", 2],
  ['<span style="background-color: transparent;">un deux</span>', 0],
  ['<span style="background-color: rgba(0, 0, 0, 0);">un</span>', 0],
  ['<span style="background: #9dc23a80">a b c</span>', 3],
  ['<span style="background-color:#9dc23a">a</span>', 1],
  ['<span style="background-color: rgb(157 194 58 / 50%)">a</span>', 1],
  ['<span style="background-color: hsl(77, 54%, 49%)">a b</span>', 2],
  ['<span style="background-color: lime">a</span>', 1],
  ['<span style="color: red">a b</span>', 0],
  ['<span style="background-image: linear-gradient(red, red)">a b</span>', 0],
  ["<mark>a b</mark>", 0],
  ['<mark style="background-color: yellow">a b</mark>', 2],
  [green("   "), 0],
  [green("a&nbsp;b") + green(" &lt;c&gt; &amp; "), 4],
  ["<div>" + green("un") + " deux</div><div>" + green("trois quatre") + "</div>", 3],
  [green("un " + green("deux") + " trois"), 3],
  ['<span style="background-color: transparent">un ' + green("deux") + "</span>", 1],
  [green("Un<br>deux"), 2],
  [green("Un<div>deux</div>"), 2],
  [green("Un") + green("deux"), 2],
  [green("mot ".repeat(300)), 300],
  [green("mot ".repeat(300)) + green("fin"), 301],
];

let app;
before(async () => {
  app = await launch();
});
after(async () => {
  await app.quit();
  cleanup(app.profile);
});

async function run(name, cases) {
  const inputs = cases.map(([input]) => input);
  return app.exec(`return arguments[0].map((s) => globalThis.tessaryn.${name}(s))`, inputs);
}

test("toText gives the plain text of every stored form", async () => {
  const got = await run("toText", TO_TEXT);
  TO_TEXT.forEach(([input, want], i) => assert.equal(got[i], want, JSON.stringify(input)));
});

test("nwords counts pieces between runs of white space", async () => {
  const got = await run("nwords", NWORDS);
  NWORDS.forEach(([input, want], i) => assert.equal(got[i], want, JSON.stringify(input)));
});

test("valwords counts the words of highlighted passages once", async () => {
  const got = await run("valwords", VALWORDS);
  VALWORDS.forEach(([input, want], i) => assert.equal(got[i], want, JSON.stringify(input)));
});

test("measuring markup runs none of it and leaves the page alone", async () => {
  const result = await app.exec(`
    const before = document.body.innerHTML.length;
    const t = globalThis.tessaryn;
    const s = '<img src="x" onerror="window.__ran = 1"><script>window.__ran = 2<\/script>a<div>b</div>';
    const out = [t.toText(s), t.nwords(s), t.valwords(s)];
    return new Promise((ok) => setTimeout(() => ok({ out, ran: window.__ran ?? null, same: document.body.innerHTML.length === before }), 100));
  `);
  assert.deepEqual(result, { out: ["window.__ran = 2a\nb\n", 4, 0], ran: null, same: true });
});

test("long texts opened with a project are counted after the cards are on screen", async () => {
  const long = "<div>" + "mot ".repeat(12000) + "</div>";
  const counts = await app.exec(
    `tessaryn.ws.beats.splice(0, tessaryn.ws.beats.length,
       { id: "a", p: "I", t: "Court", s: "[ESQUISSÉ]", x: "", full: "<div>un deux</div>" },
       { id: "b", p: "I", t: "Long", s: "[ESQUISSÉ]", x: "", full: arguments[0] });
     tessaryn.render();
     const badges = () => [...document.querySelectorAll('#list .wcx')].map((n) => n.textContent);
     const first = badges();
     return new Promise((ok) => {
       const wait = () => (badges()[1] === '…' ? setTimeout(wait, 10) : ok({ first, later: badges() }));
       wait();
     });`,
    long,
  );
  assert.deepEqual(counts.first, ["2 mots", "…"]);
  assert.deepEqual(counts.later, ["2 mots", "12000 mots"]);
});

test("a text of lines counts as the sum of its lines, in any order and number; loose pieces do not", async () => {
  let seed = 7;
  const rand = () => ((seed = (seed * 1664525 + 1013904223) >>> 0) / 2 ** 32);
  const texts = [LINES, ...Array.from({ length: 40 }, () => Array.from({ length: 1 + Math.floor(rand() * 60) }, () => LINES[Math.floor(rand() * LINES.length)]))];
  const got = await app.exec(
    `const t = globalThis.tessaryn;
     const sum = (parts, f) => parts.reduce((n, p) => n + f(p), 0);
     return arguments[0].map((parts) => [t.nwords(parts.join('')), sum(parts, t.nwords), t.valwords(parts.join('')), sum(parts, t.valwords)]);`,
    texts,
  );
  got.forEach(([words, wordSum, valid, validSum], i) => {
    assert.equal(wordSum, words, JSON.stringify(texts[i]));
    assert.equal(validSum, valid, JSON.stringify(texts[i]));
  });
  // Pieces that do not end their line run into the next one: counted whole.
  const loose = await app.exec(`return arguments[0].map((p) => globalThis.tessaryn.nwords(p + p))`, LOOSE);
  assert.deepEqual(loose, [1, 1, 1]);
});
