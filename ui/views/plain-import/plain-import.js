// The Fountain / Markdown import dialog: what the file holds, where
// cartouches begin, optional sections, where they go (a new project or
// after the current one's), a live preview, and the import once confirmed.
// Nothing changes before the author confirms.
import { readFountain } from "../../model/fountain-read.js";
import { readMarkdownInSlices } from "../../model/markdown-read.js";
import {
  buildFromFountain,
  buildFromMarkdown,
  cutFountain,
  fountainCounts,
  fountainDefault,
  fountainTitle,
} from "../../model/plain-cards.js";
import { busiestLevel, cut, docLevels } from "../../model/manuscript.js";
import { isScript } from "../../model/formatting.js";
import { ws } from "../../model/state.js";
import { el } from "../../toolkit/dom.js";
import { flash } from "../../toolkit/flash.js";
import { alertT, confirmT } from "../../toolkit/dialogs.js";
import { LANG, applyLang, tr } from "../../toolkit/i18n.js";
import { closeModal, openModal } from "../../toolkit/modal.js";

const PREVIEW_TITLES = 4;
const PREVIEW_TITLE_CHARS = 22;
const cardCount = (n) => n + " " + tr("cartouche(s)");
const fileTitle = (name) => String(name).replace(/\.[^.]*$/, "").trim() || "Import";

function own(tag, text) {
  const node = el(tag, { text });
  node.dataset.notr = "";
  return node;
}

// `commands`: readPlainFile(file) → { kind, name, text, encoding } (throws
// with the reason); bringPlainCards({ cards, notes, title, type, target }) → done.
export function mountPlainImport(root, commands) {
  const part = (id) => root.querySelector("#" + id);
  let held = null; // { kind, name, encoding, parsed, counts | levels }
  let reading = 0;

  const sectionLevels = () =>
    held.kind === "fountain" ? [...held.counts.sections.keys()] : [...held.levels.keys()];

  function plainOpts() {
    const split = part("plainSplit").value;
    const sectionLevel = Number(part("plainSection").value) || 0;
    if (split.startsWith("lvl:")) return { mode: "section", level: Number(split.slice(4)), sectionLevel };
    return { mode: split === "page" ? "page" : "scene", sectionLevel };
  }

  // → { cards, notes, title }
  function build() {
    const options = plainOpts();
    if (held.kind === "fountain") {
      const theatre = part("plainTarget").value === "add" && ws.CUR_TYPE === "theatre";
      const { cards, notes } = buildFromFountain(held.parsed, options, { theatre });
      return { cards, notes, title: fountainTitle(held.parsed) || fileTitle(held.name) };
    }
    const { cards, title } = buildFromMarkdown(held.parsed, { level: options.level, sectionLevel: options.sectionLevel });
    return { cards, notes: [], title: title || fileTitle(held.name) };
  }

  // What the preview shows: the titles and the notes, without making the cards.
  function outline() {
    if (held.kind !== "fountain") return build();
    const { found, notes } = cutFountain(held.parsed, plainOpts());
    return { cards: found.map((c) => ({ t: c.title })), notes };
  }

  function plainPreview() {
    const line = part("plainPrev");
    if (!held) return line.replaceChildren();
    const { cards, notes } = outline();
    const shown = [el("b", { text: cardCount(cards.length) })];
    if (cards.length) {
      const titles = cards.slice(0, PREVIEW_TITLES).map((c) => cut(c.t, PREVIEW_TITLE_CHARS));
      shown.push(LANG === "fr" ? " : " : ": ", own("span", titles.join(" · ") + (cards.length > PREVIEW_TITLES ? "…" : "")));
    }
    if (notes.length) shown.push(` · ${notes.length} ${tr("note(s)")}`);
    line.replaceChildren("→ ", ...shown);
  }

  function plainSplitChange() {
    const split = part("plainSplit").value;
    const chosen = split.startsWith("lvl:") ? Number(split.slice(4)) : Infinity;
    const upper = sectionLevels().filter((level) => level < chosen);
    const label = (level) => (held.kind === "fountain" ? "#".repeat(level) : tr("Titre " + level));
    part("plainSection").replaceChildren(
      el("option", { value: "0", text: tr("Aucune") }),
      ...upper.map((level) => el("option", { value: String(level), text: label(level) })),
    );
    const suggested = held.kind === "fountain" ? fountainDefault(held.counts).sectionLevel : 0;
    part("plainSection").value = upper.includes(suggested) && split === held.firstSplit ? String(suggested) : "0";
    part("plainSecRow").hidden = upper.length === 0;
    plainPreview();
  }

  function fillFountain() {
    const { counts, parsed } = held;
    const options = [
      el("option", { value: "scene", text: `${tr("Scène (INT. / EXT.)")} — ${cardCount(counts.scenes)}` }),
      ...[...counts.sections].map(([level, n]) =>
        el("option", { value: "lvl:" + level, text: `${tr("Section")} ${"#".repeat(level)} — ${cardCount(n)}` }),
      ),
      el("option", { value: "page", text: `${tr("Saut de page (===)")} — ${cardCount(counts.pages + 1)}` }),
    ];
    part("plainSplit").replaceChildren(...options);
    const best = fountainDefault(counts);
    held.firstSplit = best.mode === "section" ? "lvl:" + best.level : best.mode;
    const facts = [`${counts.scenes} ${tr("scène(s)")}`, `${parsed.notes.length} ${tr("note(s)")}`];
    if (parsed.boneyard) facts.push(`${parsed.boneyard} ${tr("passage(s) /* */ écarté(s)")}`);
    return "Fountain · " + facts.join(" · ");
  }

  function fillMarkdown() {
    held.levels = docLevels(held.parsed.map((p) => ({ level: p.level, text: p.lines.length ? "x" : "" })));
    const levels = [...held.levels];
    part("plainSplit").replaceChildren(
      ...levels.map(([level, n]) => el("option", { value: "lvl:" + level, text: `${tr("Titre " + level)} — ${cardCount(n)}` })),
      ...(levels.length ? [] : [el("option", { value: "lvl:0", text: tr("Aucun titre : une seule cartouche") })]),
    );
    // A single top heading is the file's title: the level below it is the cartouches'.
    const top = held.levels.get(1) === 1 && levels.length > 1;
    const best = top ? levels[1][0] : busiestLevel(held.levels);
    held.firstSplit = "lvl:" + (best || 0);
    const bodies = held.parsed.filter((p) => p.level === 0).length;
    return `Markdown · ${bodies} ${tr("paragraphes")}`;
  }

  function openPlainImport() {
    const facts = held.kind === "fountain" ? fillFountain() : fillMarkdown();
    const encoding = held.encoding === "UTF-8" ? "" : ` · ${tr("lu en")} ${held.encoding}`;
    part("plainInfo").replaceChildren(own("b", held.name), " — " + facts + encoding);
    part("plainSplit").value = held.firstSplit;
    part("plainTarget").value = "new";
    const sameKind = held.kind === "fountain" ? isScript() : !isScript();
    part("plainTarget").querySelector('option[value="add"]').disabled = !sameKind;
    plainSplitChange();
    openModal(root.id);
    applyLang(root);
  }

  const closePlainImport = () => closeModal(root.id);

  // Only the file chosen last opens the dialog.
  async function importPlain(file) {
    if (!file) return;
    const mine = ++reading;
    let read;
    try {
      read = await commands.readPlainFile(file);
      read.parsed = read.kind === "fountain" ? readFountain(read.text) : await readMarkdownInSlices(read.text);
    } catch (e) {
      if (mine === reading) alertT("Import impossible : " + String(e?.message || e));
      return;
    }
    if (mine !== reading) return;
    if (read.kind === "fountain") read.counts = fountainCounts(read.parsed.elements);
    delete read.text;
    held = read;
    openPlainImport();
  }

  async function doPlainImport() {
    if (!held) return;
    const { cards, notes, title } = build();
    if (!cards.length) {
      flash("rien à importer");
      return;
    }
    const target = part("plainTarget").value === "add" ? "add" : "new";
    const where =
      target === "new"
        ? "Un nouveau projet est créé : " + title
        : "Les cartouches s'ajoutent à la suite du projet courant.";
    if (!confirmT("Importer " + cards.length + " cartouche(s) ?\n\n" + where)) return;
    closePlainImport();
    const type = held.kind === "fountain" ? "scenario" : "livre";
    held = null;
    const done = await commands.bringPlainCards({ cards, notes, title, type, target });
    if (done && target === "add") flash("texte importé ✓");
  }

  part("plainSplit").addEventListener("change", plainSplitChange);
  part("plainSection").addEventListener("change", plainPreview);
  part("plainTarget").addEventListener("change", plainPreview);
  part("plainImportBtn").addEventListener("click", () => doPlainImport());

  return { importPlain, openPlainImport, closePlainImport, plainOpts, plainPreview, doPlainImport };
}
