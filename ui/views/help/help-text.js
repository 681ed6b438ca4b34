// The getting-started guide, in French and in English: nine sections, each
// a heading and a paragraph. In a paragraph, {b: …} is a bold word, {k: …} a
// key cap and "\n" a line break.
export const HELP = {
  fr: [
    ["Le principe", [
      "Ton texte est découpé en ", { b: "cartouches" }, " : une par chapitre, scène ou séquence. Chacune porte un ",
      { b: "titre" }, ", un ", { b: "résumé" }, " (la face de la carte) et le ", { b: "texte complet" },
      ". Glisse une carte pour réordonner, clique-la pour l'éditer.",
    ]],
    ["Créer & organiser", [
      { b: "＋ Cartouche" }, " ajoute une carte juste après celle qui est sélectionnée, ou à la fin. Le menu déroulant de chaque carte, ou celui de l'éditeur, la range dans une section (Partie, Acte, Séquence… selon le type d'ouvrage) ; son entrée ",
      { b: "＋ Section…" }, " en crée une.\n", { k: "Ctrl" }, "+", { k: "↑" }, "/", { k: "↓" },
      " déplace la carte dans la liste, ", { k: "Ctrl" }, "+", { k: "←" }, "/", { k: "→" },
      " change sa section (hors des champs de texte).",
    ]],
    ["Écrire", [
      "Écris dans ", { b: "Texte complet" }, " : le correcteur souligne les fautes. Sélectionne un passage et clique ",
      { b: "✓ Valider" }, " pour le surligner en vert ; le blanc reste à retravailler. Ces surlignages sont éditoriaux : ils ne passent pas dans le livre exporté.",
    ]],
    ["Versions", [
      { b: "🕘 Enregistrer une version" }, " fige l'état actuel. L'historique liste les versions : coches-en deux pour les comparer côte à côte, ou restaure-en une. 25 versions au plus par cartouche.",
    ]],
    ["Statuts & filtres", [
      "Chaque cartouche a un statut (", { b: "Écrit" }, ", ", { b: "Esquissé" }, ", ", { b: "À développer" }, ", ",
      { b: "À ajouter" }, ") qui colore son bord. Au-dessus de la liste, ", { b: "État ▾" }, " filtre par statut et ",
      { b: "Afficher ▾" }, " par section.",
    ]],
    ["Projets", [
      "Le menu ", { b: "Projet ▾" }, " : nouveau projet (avec son type d'ouvrage, fixé pour de bon), renommer, supprimer, importer et exporter un ",
      { b: ".json" }, ". Le type pilote les libellés (Chapitre / Acte / Séquence…).",
    ]],
    ["Cloud & collaboration", [
      "En mode compte, une fois connecté, tout est enregistré dans le cloud automatiquement (indicateur ", { b: "☁" },
      "). Le propriétaire ouvre ", { b: "👥 Collaboration" }, " pour inviter par e-mail en Éditeur ou Observateur ; une cartouche en cours d'édition par une personne est verrouillée pour les autres.",
    ]],
    ["Exporter le livre", [
      { b: "📖 Exporter le livre" }, " produit un EPUB prêt pour Amazon KDP : page de titre, table des matières, un chapitre par cartouche ou par section, au choix.",
    ]],
    ["Compte & confort", [
      { b: "Préférences" }, " : pseudo d'auteur, mot de passe, palettes anti-fatigue (jour / nuit), export et suppression de tes données (RGPD). Un mot de passe oublié se réinitialise par un lien envoyé par e-mail depuis l'écran de connexion.",
    ]],
  ],
  en: [
    ["The idea", [
      "Your text is cut into ", { b: "cards" }, ": one per chapter, scene or sequence. Each carries a ", { b: "title" },
      ", a ", { b: "summary" }, " (the card's face) and the ", { b: "full text" }, ". Drag a card to reorder, click it to edit.",
    ]],
    ["Create & organise", [
      { b: "＋ Card" }, " adds a card right after the selected one, or at the end. The drop-down on each card, or the editor's, puts it in a section (Part, Act, Sequence… depending on the type of work); its ",
      { b: "＋ Section…" }, " entry creates one.\n", { k: "Ctrl" }, "+", { k: "↑" }, "/", { k: "↓" },
      " moves the card in the list, ", { k: "Ctrl" }, "+", { k: "←" }, "/", { k: "→" },
      " changes its section (outside text fields).",
    ]],
    ["Writing", [
      "Write in ", { b: "Full text" }, ": the spell checker underlines mistakes. Select a passage and click ",
      { b: "✓ Validate" }, " to highlight it in green; white still needs work. These highlights are editorial: they do not go into the exported book.",
    ]],
    ["Versions", [
      { b: "🕘 Save a version" }, " freezes the current state. The history lists the versions: tick two to compare them side by side, or restore one. At most 25 versions per card.",
    ]],
    ["Statuses & filters", [
      "Each card has a status (", { b: "Written" }, ", ", { b: "Sketched" }, ", ", { b: "To develop" }, ", ",
      { b: "To add" }, ") that colours its edge. Above the list, ", { b: "Status ▾" }, " filters by status and ",
      { b: "Show ▾" }, " by section.",
    ]],
    ["Projects", [
      "The ", { b: "Project ▾" }, " menu: new project (with its type of work, fixed for good), rename, delete, import and export a ",
      { b: ".json" }, ". The type drives the labels (Chapter / Act / Sequence…).",
    ]],
    ["Cloud & collaboration", [
      "In account mode, once signed in, everything is saved to the cloud automatically (", { b: "☁" },
      " indicator). The owner opens ", { b: "👥 Collaboration" }, " to invite people by e-mail as Editor or Viewer; a card being edited by one person is locked for the others.",
    ]],
    ["Export the book", [
      { b: "📖 Export the book" }, " produces an EPUB ready for Amazon KDP: title page, table of contents, one chapter per card or per section, as you choose.",
    ]],
    ["Account & comfort", [
      { b: "Preferences" }, ": pen name, password, eye-friendly palettes (day / night), export and deletion of your data (GDPR). A forgotten password is reset through a link sent by e-mail from the sign-in screen.",
    ]],
  ],
};
