// Fountain and Markdown, read and written without a page: the public
// Fountain rules case by case, an independent Fountain parser reading our
// export, the round trips of a screenplay and of a novel, and bad files.
import { test } from "node:test";
import assert from "node:assert/strict";
import { Fountain } from "fountain-js";
import { readFountain } from "../../ui/model/fountain-read.js";
import { writeFountain } from "../../ui/model/fountain-write.js";
import { markdownPieces, readMarkdown, readMarkdownInSlices } from "../../ui/model/markdown-read.js";
import { writeMarkdown, markdownFiles } from "../../ui/model/markdown-write.js";
import { buildFromFountain, buildFromMarkdown, fountainCounts, fountainDefault, fountainTitle } from "../../ui/model/plain-cards.js";
import { proseMarkup, readMarkup, runsText } from "../../ui/model/markup-lines.js";
import { NOT_TEXT, decodeText } from "../../ui/model/plain-decode.js";

// An element as "type: text", emphasis as *…* / **…**.
const shown = (runs) => runs.map((r) => (r.b && r.i ? "***" : r.b ? "**" : r.i ? "*" : "").replace(/^.*$/, (m) => m + r.t + m)).join("");
const blocksOf = (text) =>
  readFountain(text)
    .elements.filter((e) => e.kind === "block")
    .map((e) => e.type + ": " + e.lines.map(shown).join(" / "));

test("each Fountain element is read as the public syntax defines it", () => {
  const cases = [
    ["INT. HOUSE - DAY", ["scene: INT. HOUSE - DAY"]],
    ["ext. jardin – nuit", ["scene: ext. jardin – nuit"]],
    ["EST. PARIS", ["scene: EST. PARIS"]],
    ["INT./EXT. CAR", ["scene: INT./EXT. CAR"]],
    ["I/E BOAT", ["scene: I/E BOAT"]],
    ["INT. HOUSE - DAY #1A#", ["scene: INT. HOUSE - DAY #1A#"]],
    [".FLASHBACK", ["scene: FLASHBACK"]],
    ["...il hésite.", ["action: ...il hésite."]],
    ["INTERIOR", ["action: INTERIOR"]],
    ["Marie entre.\nElle s'assied.", ["action: Marie entre. / Elle s'assied."]],
    ["!INT. PAS UNE SCÈNE", ["action: INT. PAS UNE SCÈNE"]],
    ["!MARIE\nNon.", ["action: MARIE / Non."]],
    ["MARIE\nBonjour.", ["character: MARIE", "dialog: Bonjour."]],
    ["MARIE (V.O.)\n(bas)\nBonjour.", ["character: MARIE (V.O.)", "paren: (bas)", "dialog: Bonjour."]],
    ["MOM (O. S.)\nLuke!", ["character: MOM (O. S.)", "dialog: Luke!"]],
    ["@McCLANE\nYippee.", ["character: McCLANE", "dialog: Yippee."]],
    ["R2D2\nBip.", ["character: R2D2", "dialog: Bip."]],
    ["1984\nNon.", ["action: 1984 / Non."]],
    ["BRICK\nOui.\n\nSTEEL ^\nNon.", ["character: BRICK", "dialog: Oui.", "character: STEEL", "dialog: Non."]],
    ["MARIE\nUn.\n  \nDeux.", ["character: MARIE", "dialog: Un.", "dialog: Deux."]],
    ["MARIE\nUn\ndeux.", ["character: MARIE", "dialog: Un / deux."]],
    ["CUT TO:", ["transition: CUT TO:"]],
    ["> FADE OUT.", ["transition: FADE OUT."]],
    ["> THE END <", ["action: THE END"]],
    ["Cut to:", ["action: Cut to:"]],
    ["~Chanson d'amour", ["action: Chanson d'amour"]],
    ["Un *mot* et **deux** et ***trois*** et _quatre_.", ["action: Un *mot* et **deux** et ***trois*** et quatre."]],
    ["Un \\*pas\\* mot.", ["action: Un *pas* mot."]],
    ["Un *jamais fermé", ["action: Un *jamais fermé"]],
    ["Il /* caché */ part.", ["action: Il  part."]],
    ["Il [[une note]] part.", ["action: Il  part."]],
    ["Marie part.\n[[note seule]]\nElle revient.", ["action: Marie part. / Elle revient."]],
  ];
  for (const [source, expected] of cases) assert.deepEqual(blocksOf("\n" + source + "\n"), expected, source);
});

test("title page, sections, synopses, page breaks, notes and the boneyard", () => {
  const text = [
    "Title: Le *Grand* Film",
    "Credit: écrit par",
    "Author: A. Autrice",
    "Draft date: 1/1/2027",
    "Contact:",
    "    1 rue X",
    "    Paris",
    "",
    "# Acte I",
    "## Scène du marché",
    "= Marie rencontre Jean.",
    "",
    "INT. MARCHÉ - JOUR",
    "",
    "[[à couper ?]]",
    "/* une scène",
    "abandonnée */",
    "===",
    "### détail",
    "/* jamais fermé",
  ].join("\n");
  const parsed = readFountain(text);
  assert.equal(parsed.title.title, "Le *Grand* Film");
  assert.equal(fountainTitle(parsed), "Le Grand Film");
  assert.deepEqual(readFountain("FADE IN:\n\nINT. A\n").title, {});
  assert.equal(parsed.title.author, "A. Autrice");
  assert.equal(parsed.title.contact, "1 rue X\nParis");
  assert.deepEqual(parsed.notes, ["à couper ?"]);
  assert.equal(parsed.boneyard, 1);
  assert.deepEqual(
    parsed.elements.map((e) => e.kind + ":" + (e.level ?? e.type ?? "") + ":" + (e.text ?? "")),
    ["section:1:Acte I", "section:2:Scène du marché", "synopsis::Marie rencontre Jean.", "block:scene:", "note::à couper ?", "page::", "section:3:détail", "block:action:"],
  );
  const counts = fountainCounts(parsed.elements);
  assert.deepEqual(fountainDefault(counts), { mode: "section", level: 3, sectionLevel: 2 });
});

// A screenplay with every block type, bold and italic, characters that need
// forcing, a scene heading without INT/EXT, an action line in capitals.
const SCREENPLAY = [
  {
    p: "I",
    t: "Le marché",
    x: "Marie arrive.",
    full:
      '<div class="el-scene">INT. MARCHÉ – JOUR</div>' +
      '<div class="el-action">Marie entre, <b>vite</b> &amp; <i>sans bruit</i> &lt;3.<br>Elle regarde.</div>' +
      '<div class="el-action">BOUM.</div>' +
      '<div class="el-action">INT. ce n\'est pas une scène</div>' +
      '<div class="el-character">MARIE (off)</div>' +
      '<div class="el-paren">(bas)</div>' +
      '<div class="el-dialog">Tu es là&nbsp;? *Réponds*</div>' +
      '<div class="el-dialog">Jean ?</div>' +
      '<div class="el-character">Jean-Luc</div>' +
      '<div class="el-dialog">Oui.</div>' +
      '<div class="el-transition">COUPE FRANCHE :</div>',
  },
  {
    p: "II",
    t: "Souvenir",
    x: "",
    full:
      '<div class="el-scene">FLASHBACK</div>' +
      '<div class="el-action">Un <b><i>cri</i></b>.</div>' +
      '<div class="el-transition">CUT TO:</div>',
  },
  { p: "II", t: "Fin", x: "La fin.", full: '<div class="el-action">Rien # = ! @ ~ &gt; ne bouge.</div>' },
];

const blocksOfCard = (full) => readMarkup(full).map((b) => ({ type: b.type, lines: b.lines }));

test("a screenplay exported to Fountain and read again gives the same cartouches, blocks, types and text", () => {
  for (const sections of [false, true]) {
    const text = writeFountain(SCREENPLAY, { title: "Le Film", author: "A. Autrice", sections });
    const parsed = readFountain(text);
    assert.equal(parsed.title.title, "Le Film");
    assert.equal(parsed.title.author, "A. Autrice");
    const options = fountainDefault(fountainCounts(parsed.elements));
    const { cards } = buildFromFountain(parsed, options);
    assert.deepEqual(
      cards.map((c) => [c.p, c.t, c.x]),
      SCREENPLAY.map((c) => [sections ? c.p : "I", c.t, c.x]),
    );
    cards.forEach((c, n) => assert.deepEqual(blocksOfCard(c.full), blocksOfCard(SCREENPLAY[n].full), text));
  }
});

test("an independent Fountain parser reads our export as the same elements", () => {
  const text = writeFountain(SCREENPLAY, { title: "Le Film", author: "A. Autrice", sections: true });
  const theirs = new Fountain().parse(text, true).tokens;
  const TYPES = { scene_heading: "scene", action: "action", character: "character", parenthetical: "paren", dialogue: "dialog", transition: "transition" };
  const flat = (s) => String(s).replace(/\\?\*/g, (m) => (m === "*" ? "" : "*")).replace(/\s+/g, " ").trim();
  const got = theirs.filter((t) => TYPES[t.type]).map((t) => TYPES[t.type] + ": " + flat(t.text).replace(/&amp;/g, "&").replace(/&lt;/g, "<").replace(/&gt;/g, ">"));
  const ours = [];
  for (const card of SCREENPLAY) {
    for (const b of readMarkup(card.full)) {
      const line = b.type + ": " + b.lines.map(runsText).join(" ").replace(/\s+/g, " ").trim();
      // It keeps a speech of several dialogue blocks as one dialogue.
      if (b.type === "dialog" && ours.at(-1)?.startsWith("dialog: ")) ours[ours.length - 1] += " " + line.slice(8);
      else ours.push(line);
    }
  }
  assert.deepEqual(got, ours, text);
  assert.deepEqual(
    theirs.filter((t) => t.type === "section").map((t) => t.text),
    ["I", "Le marché", "II", "Souvenir", "Fin"],
  );
});

test("a play's blocks: stage directions inside a speech as parentheticals, a cue without speech forced", () => {
  const play = [
    {
      p: "Acte I",
      t: "Scène 1",
      x: "",
      full:
        '<div class="el-dida">Un salon.</div><div class="el-character">HAMLET</div><div class="el-dida">Il se lève.</div>' +
        '<div class="el-dialog">Être ou ne pas être.</div><div class="el-character">LE ROI :</div>' +
        '<div class="el-action">Il sort<br><br>puis revient.</div>',
    },
  ];
  const text = writeFountain(play, { title: "Hamlet" });
  assert.match(text, /\n\nUn salon\.\n\nHAMLET\n\(Il se lève\.\)\nÊtre ou ne pas être\.\n\n@LE ROI :\n\nIl sort\n  \npuis revient\.\n$/);
  const { cards } = buildFromFountain(readFountain(text), { mode: "section", level: 1, sectionLevel: 0 }, { theatre: true });
  assert.deepEqual(
    readMarkup(cards[0].full).map((b) => b.type + ": " + b.lines.map(runsText).join(" / ")),
    ["action: Un salon.", "character: HAMLET", "dida: (Il se lève.)", "dialog: Être ou ne pas être.", "character: LE ROI :", "action: Il sort /  / puis revient."],
  );
});

test("the split choices: per scene heading, per section with sections above, per page break", () => {
  const text = "# Acte I\n\nINT. A\n\nUn.\n\nEXT. B\n\nDeux.\n\n===\n\n# Acte II\n\nINT. C\n\nTrois.\n\n[[vérifier]]\n";
  const parsed = readFountain(text);
  const titles = (options) => buildFromFountain(parsed, options).cards.map((c) => c.p + "/" + c.t);
  assert.deepEqual(titles({ mode: "scene", sectionLevel: 1 }), ["Acte I/INT. A", "Acte I/EXT. B", "Acte II/INT. C"]);
  assert.deepEqual(titles({ mode: "section", level: 1, sectionLevel: 0 }), ["I/Acte I", "I/Acte II"]);
  assert.deepEqual(titles({ mode: "page", sectionLevel: 0 }), ["I/Ouverture", "I/INT. C"]);
  assert.deepEqual(fountainDefault(fountainCounts(parsed.elements)), { mode: "section", level: 1, sectionLevel: 0 });
  const acts = readFountain("# Acte I\n\nINT. A\n\nUn.\n\nINT. B\n\nDeux.\n\nINT. C\n\nTrois.\n");
  assert.deepEqual(fountainDefault(fountainCounts(acts.elements)), { mode: "scene", sectionLevel: 1 });
  const { notes } = buildFromFountain(parsed, { mode: "scene", sectionLevel: 0 });
  assert.deepEqual(notes, [{ t: "INT. C", text: "vérifier" }]);
  const play = buildFromFountain(readFountain("INT. A\n\nMARIE\n(bas)\nOui.\n\nCUT TO:\n"), { mode: "page" }, { theatre: true });
  assert.deepEqual(readMarkup(play.cards[0].full).map((b) => b.type), ["action", "character", "dida", "dialog", "action"]);
});

const NOVEL = [
  {
    p: "Première partie",
    t: "L'arrivée",
    full:
      "<div>Il était <b>une</b> fois, <i>loin</i> &amp; <b><i>très</i></b> loin.</div>" +
      "<div>Une ligne qui suit.</div><div><br></div>" +
      '<div><span style="background-color: rgba(157, 194, 58, 0.5);">Passage validé</span> puis 2 * 3 = 6 et a_b.</div>' +
      "<div><br></div><div># pas un titre</div><div><br></div><div>- pas une liste</div><div><br></div><div>1. pas non plus &lt;b&gt;</div>",
  },
  { p: "Seconde partie", t: "Le départ", full: "<div>Fin.</div>" },
];

test("a novel exported to Markdown and read again gives the same cartouches and text, bold, italic and highlight", () => {
  for (const sections of [false, true]) {
    const text = writeMarkdown(NOVEL, { title: "Le Roman", sections });
    const paragraphs = readMarkdown(text);
    const { cards, title } = buildFromMarkdown(paragraphs, { level: sections ? 3 : 2, sectionLevel: sections ? 2 : 0 });
    assert.equal(title, "Le Roman");
    assert.deepEqual(cards.map((c) => [c.p, c.t]), NOVEL.map((c) => [sections ? c.p : "I", c.t]));
    cards.forEach((c, n) => assert.deepEqual(readMarkup(c.full), readMarkup(NOVEL[n].full), text));
  }
  const files = markdownFiles(NOVEL);
  assert.deepEqual(files.map((f) => f.name), ["01-l-arrivee.md", "02-le-depart.md"]);
  assert.equal(files[1].text, "# Le départ\n\nFin.\n");
});

test("a long Markdown text read in pieces gives what one reading gives", async () => {
  const chapter = (k) => `## Chapitre ${k}\n\n` + "Un *mot* et [un lien][ref] encore.\n\n".repeat(400) + "```\n# pas un titre\n```\n\n";
  const text = "[ref]: https://example.org\n\n# Roman\n\n" + Array.from({ length: 40 }, (_, k) => chapter(k)).join("");
  const pieces = markdownPieces(text);
  assert.ok(pieces.length > 5);
  assert.equal(pieces.join(""), text);
  for (const piece of pieces.slice(1)) assert.match(piece, /^## Chapitre \d+\n/);
  assert.deepEqual(await readMarkdownInSlices(text, async () => {}), readMarkdown(text));
});

test("Markdown from elsewhere: wrapped lines, lists, code, raw HTML kept as text", () => {
  const paragraphs = readMarkdown("Titre\n=====\n\nUne phrase\ncoupée.\n\n- un\n- deux\n\n    code <x>\n\n<b>gras ?</b> & co\n");
  assert.deepEqual(
    paragraphs.map((p) => [p.level, p.lines.map(runsText)]),
    [[1, ["Titre"]], [0, ["Une phrase coupée."]], [0, ["un"]], [0, ["deux"]], [0, ["code <x>"]], [0, ["<b>gras ?</b> & co"]]],
  );
});

test("bad files: a clear refusal or a sensible reading, never a crash", () => {
  const enc = (s) => new TextEncoder().encode(s);
  assert.equal(decodeText(Uint8Array.from([0x45, 0x58, 0x54, 0x2e, 0x20, 0xe9, 0x74, 0xe9])).text, "EXT. été");
  assert.equal(decodeText(Uint8Array.from([0x45, 0x58, 0x54, 0x2e, 0x20, 0xe9, 0x74, 0xe9])).encoding, "Latin-1");
  assert.equal(decodeText(Uint8Array.from([0xef, 0xbb, 0xbf, ...enc("Title: X")])).text, "Title: X");
  assert.equal(decodeText(Uint8Array.from([0xff, 0xfe, 0x41, 0, 0x42, 0])).text, "AB");
  assert.equal(decodeText(new Uint8Array(0)).text, "");
  assert.throws(() => decodeText(Uint8Array.from([0x50, 0x4b, 3, 4, 0, 0, 0x14, 0])), { message: NOT_TEXT });
  assert.throws(() => decodeText(Uint8Array.from({ length: 4096 }, (_, k) => (k * 37) % 32)), { message: NOT_TEXT });

  assert.deepEqual(blocksOf("\r\nINT. A\r\n\r\nMARIE\r\n\tOui.\r\n"), ["scene: INT. A", "character: MARIE", "dialog: Oui."]);
  assert.deepEqual(readFountain("").elements, []);
  assert.deepEqual(buildFromFountain(readFountain(""), { mode: "scene" }).cards, []);
  assert.deepEqual(buildFromMarkdown(readMarkdown(""), { level: 0 }).cards, []);

  const long = "a".repeat(1 << 20);
  assert.equal(blocksOf(long)[0].length, "action: ".length + long.length);
  const nested = "*_**".repeat(250000);
  assert.equal(runsText(readFountain(nested).elements[0].lines[0]).length > 0, true);
  assert.ok(readMarkdown("*".repeat(100000) + "_".repeat(100000)).length === 1);

  const many = Array.from({ length: 100000 }, (_, k) => `INT. LIEU ${k}\n\nAction ${k}.\n`).join("\n");
  const { cards } = buildFromFountain(readFountain(many), { mode: "scene" });
  assert.equal(cards.length, 100000);
  assert.equal(cards[99999].t, "INT. LIEU 99999");
});

// Each block as its type and its lines, every character that is not a space followed by its form.
const marked = (full) =>
  readMarkup(full).map((b) => [
    b.type,
    b.lines.map((runs) => runs.map((r) => [...r.t].map((c) => (/\s/.test(c) ? c : c + (r.b ? "ᵇ" : "") + (r.i ? "ⁱ" : "") + (r.h ? "ʰ" : ""))).join("")).join("")),
  ]);

test("random text made of the formats' marks never breaks a reader, and our writers' output reads back", () => {
  const alphabet = ["*", "**", "_", "\\", "[[", "]]", "/*", "*/", "#", "=", "===", ">", "<", "!", "@", ".", "^", "(", ")", "~", "INT. ", "MARIE", "a", " ", "  ", "\n", "\n\n", "\r\n", "\t", "é", "&", "`", "==", "-", "1."];
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let run = 0; run < 300; run++) {
    const text = Array.from({ length: 1 + Math.floor(next() * 80) }, () => alphabet[Math.floor(next() * alphabet.length)]).join("");
    const parsed = readFountain(text);
    const { cards } = buildFromFountain(parsed, fountainDefault(fountainCounts(parsed.elements)));
    // What we read, written again and read back, stays the same blocks (a
    // space at the edge of a bold run may come back plain).
    const again = readFountain(writeFountain(cards, {}));
    const back = buildFromFountain(again, { mode: "section", level: 1, sectionLevel: 0 }).cards;
    assert.deepEqual(back.map((c) => marked(c.full)), cards.map((c) => marked(c.full)), JSON.stringify(text));
    const md = buildFromMarkdown(readMarkdown(text), { level: 2 }).cards;
    assert.ok(Array.isArray(md));
  }
});

test("random prose with words in bold, italic and highlight comes back from Markdown with the same text and forms", () => {
  const words = ["mot", "deux", "l'été", ",", ".", "!", "?", "«", "»", "*", "_", "#", "=", "==", "&", "<b>", "1.", "-", "[lien]", "`code`", "\\", "~"];
  let seed = 11;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let run = 0; run < 300; run++) {
    const lines = Array.from({ length: 1 + Math.floor(next() * 4) }, () =>
      Array.from({ length: Math.floor(next() * 12) }, (_, k) => {
        const form = Math.floor(next() * 8);
        return { t: (k ? " " : "") + words[Math.floor(next() * words.length)], b: form % 2 === 1, i: form % 4 >= 2, h: form >= 4 };
      }),
    );
    const full = proseMarkup(lines);
    const text = writeMarkdown([{ p: "I", t: "Un", full }], { title: "T" });
    const { cards } = buildFromMarkdown(readMarkdown(text), { level: 2 });
    const expected = marked(full).map(([, l]) => l).flat().filter((l) => l.trim() !== "");
    assert.deepEqual(cards.flatMap((c) => marked(c.full).map(([, l]) => l).flat()).filter((l) => l.trim() !== ""), expected, text);
  }
});
