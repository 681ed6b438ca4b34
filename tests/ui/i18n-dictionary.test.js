// The English dictionary: its keys, the fixed translations and the symbols
// and punctuation every translation keeps from its French key.
import assert from "node:assert/strict";
import { test } from "node:test";
import { EN } from "../../ui/toolkit/i18n-en.js";

const dict = new Map(EN);

test("the dictionary holds 102 distinct, trimmed keys, each with a translation", () => {
  assert.equal(EN.length, 102);
  assert.equal(dict.size, 102, "keys are unique");
  for (const [fr, en] of EN) {
    assert.equal(fr, fr.trim(), `key ${JSON.stringify(fr)} is trimmed`);
    assert.equal(typeof en, "string");
    assert.ok(en.trim(), `${fr} has a translation`);
  }
});

test("the fixed translations are used as they stand", () => {
  const fixed = [
    ["Nouveau projet", "New project"],
    [
      "Glisse pour réordonner · clique pour éditer · écris le chapitre dans « Texte complet » ·",
      "Drag to reorder · click to edit · write the chapter in “Full text” ·",
    ],
    ["recolle tout dans l'ordre", "reassembles everything in order"],
    ["＋ Cartouche", "＋ Card"],
    ["Ajouter une cartouche", "Add a card"],
    ["Progression", "Progress"],
    ["Afficher ▾", "Show ▾"],
    ["État ▾", "Status ▾"],
    ["Boîte à outils", "Toolbox"],
    ["🧰 Outils", "🧰 Tools"],
    ["Fermer", "Close"],
    ["session ·", "sessions ·"],
    ["prêt", "ready"],
    ["◄►  pas de piste — charge ta musique", "◄►  no track — load your music"],
    ["anti-fatigue", "eye-friendly"],
    ["Pseudo d'auteur", "Author name"],
    ["ton nom de plume", "your pen name"],
    ["Recevoir les nouveautés", "Get product news"],
    ["Déconnexion auto", "Auto sign-out"],
    ["Données & compte", "Data & account"],
    ["❔ Aide — prise en main", "❔ Help — getting started"],
    ["📖 Exporter le livre (KDP)", "📖 Export the book (KDP)"],
    ["Nom de plume", "Pen name"],
    ["Découpage en chapitres", "Chapter splitting"],
    ["Une section = un chapitre (cartouches à la suite)", "One section = one chapter (cards in sequence)"],
    ["Générer l'EPUB", "Generate EPUB"],
    ["Éditer la cartouche", "Edit the card"],
    ["(face de la carte)", "(card face)"],
    ["Texte complet — le chapitre", "Full text — the chapter"],
    ["surligne en vert le validé — le blanc reste à retravailler", "validated text turns green — white still needs work"],
    ["25 versions max, buffer tournant", "25 versions max, rolling buffer"],
    ["Clique une cartouche pour l'éditer,", "Click a card to edit it,"],
    ["ou attrape-la par ⠿ pour la déplacer.", "or grab it by ⠿ to move it."],
    ["à écrire", "to write"],
    ["[ÉCRIT]", "[WRITTEN]"],
    ["[ESQUISSÉ]", "[SKETCHED]"],
    ["[À DÉVELOPPER]", "[TO DEVELOP]"],
    ["[À AJOUTER]", "[TO ADD]"],
    ["Tout", "All"],
    ["Écrit", "Written"],
    ["Esquissé", "Sketched"],
    ["À développer", "To develop"],
    ["À ajouter", "To add"],
    ["⏰ Séance Focus terminée. Bien joué.", "⏰ Focus session over. Well done."],
    ["Renommer le projet :", "Rename project:"],
    ["Connexion requise.", "Sign-in required."],
    [
      "Exporter le projet en .json avant de le supprimer ? (sauvegarde de sécurité)",
      "Export the project as .json before deleting it? (safety backup)",
    ],
    // The same in both languages.
    ["⏱ Focus", "⏱ Focus"],
    ["🎵 Player", "🎵 Player"],
    ["🔎 Sources", "🔎 Sources"],
    ["📝 Notes", "📝 Notes"],
    ["Language / Langue", "Language / Langue"],
  ];
  for (const [fr, en] of fixed) assert.equal(dict.get(fr), en, fr);
});

test("translations keep the symbols at the start and the punctuation at the end", () => {
  const head = (s) => s.match(/^[^\p{L}\p{N}]*/u)[0];
  // French spaces its quotation marks and its ":" and "?"; English does not.
  const english = (s) => s.replace(/«\s*/gu, "“").replace(/\s*»/gu, "”").replace(/\s+(?=[:?!;])/gu, "");
  const tail = (s) => english(s.match(/[^\p{L}\p{N}]*$/u)[0]);
  for (const [fr, en] of EN) {
    assert.equal(head(en), head(fr), `start of ${JSON.stringify(en)}`);
    assert.equal(tail(en), tail(fr), `end of ${JSON.stringify(en)}`);
  }
});

test("a cartouche is always a card in English", () => {
  for (const [, en] of EN) assert.doesNotMatch(en, /cartouche/i, en);
  const withCartouche = EN.filter(([fr]) => /cartouche/i.test(fr));
  assert.ok(withCartouche.length >= 5);
  for (const [fr, en] of withCartouche) assert.match(en, /\bcards?\b/i, fr);
});
