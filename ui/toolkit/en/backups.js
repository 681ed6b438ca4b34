// English for the snapshots dialog, its messages and what the host tells
// about its snapshots.
export const EN_BACKUPS = [
  ["🛟 Sauvegardes…", "🛟 Backups…"],
  ["🛟 Sauvegardes", "🛟 Backups"],
  [
    "Copies automatiques de tout l'atelier, de la plus récente à la plus ancienne. Une restauration crée un nouveau projet : le travail actuel reste tel quel.",
    "Automatic copies of the whole workshop, newest first. Restoring makes a new project: the current work stays as it is.",
  ],
  ["lecture des sauvegardes…", "reading the backups…"],
  ["Aucune sauvegarde pour l'instant.", "No backup yet."],
  ["aucun projet", "no project"],
  ["🛟 Restaurer en nouveau projet", "🛟 Restore as a new project"],
  ["Restaurer une cartouche…", "Restore one card…"],
  ["Restaurer cette cartouche", "Restore this card"],
  ["Cartouche à restaurer", "Card to restore"],
  ["sans titre", "untitled"],
  ["projet restauré ✓", "project restored ✓"],
  ["cartouche restaurée ✓", "card restored ✓"],
  ["sauvegarde avant la commande…", "backing up first…"],
  ["à l'ouverture", "at opening"],
  ["après 30 minutes d'écriture", "after 30 minutes of writing"],
  ["à la fermeture", "at closing"],
  ["à la demande", "on request"],
  ["avant la suppression d'un projet", "before a project was deleted"],
  ["avant la suppression d'une cartouche", "before a card was deleted"],
  ["avant un import .json", "before a .json import"],
  ["avant l'import d'un document", "before a document import"],
  ["avant la restauration d'une version", "before a version was restored"],
  ["avant une restauration", "before a restore"],
  [
    "⚠ Sauvegarde endommagée : mise de côté dans le dossier « endommagees », elle ne peut pas être restaurée.",
    "⚠ Damaged backup: set aside in the “endommagees” folder, it cannot be restored.",
  ],
];

export const EN_BACKUPS_PATTERNS = [
  [/^\(sauvegarde du (\d\d)\/(\d\d) (\d\d:\d\d)\)$/, "(backup of $1/$2 $3)"],
  [/^1 cartouche$/, "1 card"],
  [/^0 cartouche$/, "0 cards"],
  [/^([\d\s,.]+) cartouches?$/, "$1 cards"],
  [/^1 mot$/, "1 word"],
  [/^0 mot$/, "0 words"],
  [/^([\d\s,.]+) mots?$/, "$1 words"],
  [
    /^⚠ La sauvegarde automatique n'a pas pu être faite : (.*)\.\nLa commande continue sans elle\.$/s,
    "⚠ The automatic backup could not be made: $1.\nThe command goes ahead without it.",
  ],
  [/^⚠ Restauration impossible : (.*)$/s, "⚠ Restore failed: $1"],
  [/^⚠ Sauvegardes illisibles : (.*)$/s, "⚠ Backups unreadable: $1"],
];
