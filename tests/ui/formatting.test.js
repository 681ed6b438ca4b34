// The formatting engines where they need no markup parser: the line
// classifier, the first guess of typed blocks, their stored form, the
// element-type registry and prose paragraphs of plain texts.
import assert from "node:assert/strict";
import { test } from "node:test";
import { ws } from "../../ui/model/state.js";
import * as f from "../../ui/model/formatting.js";
import { LINES, SEEDS, SPEAKERS } from "./script-lines.js";

const flags = (line) =>
  [f._isScene(line) && "S", f._isTrans(line) && "T", f._isParen(line) && "P", f._isChar(line) && "C"].filter(Boolean).join("");

test("each line gets the classes of its table row, and a screenplay types it by the first that holds", () => {
  for (const [line, expected, type] of LINES) {
    assert.equal(flags(line), expected, JSON.stringify(line));
    assert.deepEqual(f.seedBlocks(line, "scenario"), [{ type, text: line }], JSON.stringify(line));
  }
});

test("a play's speaker line gives its whole name and its speech", () => {
  for (const [line, name, speech] of SPEAKERS) {
    assert.deepEqual(f._speaker(line), name === null ? null : { name, speech }, JSON.stringify(line));
  }
});

test("seeding follows the previous line, starts again after a blank line and never gives nothing", () => {
  for (const [type, text, blocks] of SEEDS) {
    assert.deepEqual(
      f.seedBlocks(text, type).map((b) => [b.type, b.text]),
      blocks,
      `${type}: ${JSON.stringify(text)}`,
    );
  }
});

// The white-space set: these trim, split and follow INT; nothing else does.
const WHITE = [..."\t\n\v\f\r \u00a0\u1680\u2028\u2029\u202f\u205f\u3000\ufeff"];
for (let c = 0x2000; c <= 0x200a; c++) WHITE.push(String.fromCharCode(c));
const NOT_WHITE = ["\u200b", "\u180e", "\u0085", "\u200c", "_"];

test("white space is exactly the set the measures use", () => {
  for (const c of WHITE) {
    const name = "U+" + c.charCodeAt(0).toString(16).padStart(4, "0");
    assert.ok(f._isScene("INT" + c + "SALON"), name);
    assert.ok(!f._isScene("." + c + "SALON"), name);
    assert.ok(f._isTrans("FIN :" + c + c), name);
    // A line of white space alone is blank: the dialogue run stops there.
    const seeded = f.seedBlocks(`PAUL\n${c}x${c}\n${c}${c}\nfin`, "scenario");
    const expected = c === "\n" ? null : [["character", "PAUL"], ["dialog", "x"], ["action", "fin"]];
    if (expected) assert.deepEqual(seeded.map((b) => [b.type, b.text]), expected, name);
  }
  for (const c of NOT_WHITE) {
    const name = "U+" + c.charCodeAt(0).toString(16).padStart(4, "0");
    assert.ok(!f._isScene("INT" + c + "SALON"), name);
    assert.ok(f._isScene("." + c + "SALON"), name);
    assert.ok(!f._isTrans("FIN :" + c), name);
    const seeded = f.seedBlocks(`PAUL\n${c}\nfin`, "scenario");
    assert.deepEqual(seeded.map((b) => b.type), ["character", "dialog", "dialog"], name);
  }
});

test("the registry: orders, labels, the type after Enter and the first type", () => {
  const rows = {
    scenario: [
      ["scene", "Scène", "action"],
      ["action", "Action", "action"],
      ["character", "Perso", "dialog"],
      ["dialog", "Dialogue", "character"],
      ["paren", "Parenth.", "dialog"],
      ["transition", "Transition", "scene"],
    ],
    theatre: [
      ["character", "Perso", "dialog"],
      ["dialog", "Réplique", "character"],
      ["dida", "Didascalie", "dialog"],
      ["action", "Action", "action"],
    ],
  };
  assert.deepEqual(Object.keys(f.SCRIPT_EL), ["scenario", "theatre"]);
  for (const [type, table] of Object.entries(rows)) {
    const cfg = f.SCRIPT_EL[type];
    assert.deepEqual(cfg.order.map((t) => [t, cfg.labels[t], cfg.next[t]]), table);
    assert.deepEqual(Object.keys(cfg.next), cfg.order);
  }
  assert.equal(f.SCRIPT_EL.scenario.first, "action");
  assert.equal(f.SCRIPT_EL.theatre.first, "character");
  assert.ok(Object.isFrozen(f.SCRIPT_EL.scenario.next));
});

test("only screenplays and plays are script projects", () => {
  const before = ws.CUR_TYPE;
  try {
    for (const [type, script] of [
      ["scenario", true],
      ["theatre", true],
      ["livre", false],
      ["poesie", false],
      ["libre", false],
      ["constructor", false],
      ["toString", false],
      [undefined, false],
    ]) {
      ws.CUR_TYPE = type;
      assert.equal(f.isScript(), script, String(type));
      assert.equal(f.scriptCfg(), script ? f.SCRIPT_EL[type] : null, String(type));
    }
    // The current project's type is the default for seeding.
    ws.CUR_TYPE = "theatre";
    assert.deepEqual(f.seedBlocks(""), [{ type: "character", text: "" }]);
    ws.CUR_TYPE = "scenario";
    assert.deepEqual(f.seedBlocks(""), [{ type: "action", text: "" }]);
  } finally {
    ws.CUR_TYPE = before;
  }
});

test("stored form: one div per block, text escaped, an empty block holds a br; typed text is never seeded again", () => {
  const blocks = [
    { type: "scene", text: 'INT. "BAR" & <CAVE>' },
    { type: "dialog", text: "" },
    { type: "dida", text: "l'été" },
  ];
  const html = '<div class="el-scene">INT. &quot;BAR&quot; &amp; &lt;CAVE&gt;</div><div class="el-dialog"><br></div><div class="el-dida">l\'été</div>';
  assert.equal(f.blocksToHTML(blocks), html);
  assert.equal(f.blocksToHTML([]), "");
  // Blocks made in a play stay as they are in a screenplay, stray text and all.
  const typed = 'avant<div class="el-dida">(Il sort.)</div>';
  assert.equal(f.scriptSeedHTML(typed, "scenario"), typed);
  assert.equal(f.scriptSeedHTML("INT. BAR\nPAUL", "scenario"), '<div class="el-scene">INT. BAR</div><div class="el-character">PAUL</div>');
  assert.equal(f.scriptSeedHTML(null, "theatre"), '<div class="el-character"><br></div>');
  // Single quotes are not the stored form's own, so such a text is seeded.
  assert.equal(f.scriptSeedHTML("class='el-x'", "scenario"), '<div class="el-action">class=\'el-x\'</div>');
});

test("prose paragraphs of a plain text: runs of line feeds split, pieces trimmed, blanks dropped, text escaped", () => {
  const cases = [
    ["", '<p class="empty">[à écrire]</p>'],
    [null, '<p class="empty">[à écrire]</p>'],
    [" \t\u00a0\n\u3000\n\ufeff", '<p class="empty">[à écrire]</p>'],
    ["Un.\n\n\nDeux.", "<p>Un.</p>\n<p>Deux.</p>"],
    ["  Un  \r\n\r\n\u2003Deux\u2003\r\n", "<p>Un</p>\n<p>Deux</p>"],
    ['A & B > C "q" l\'été', "<p>A &amp; B &gt; C &quot;q&quot; l'été</p>"],
  ];
  for (const [text, body] of cases) assert.equal(f.paras(text), body, JSON.stringify(text));
});
