// The host's errors arrive as { code, detail?, cause? }; this is where they
// become words. French here, English in en/errors.js; every code of the
// host's list (common/error_code.h) has both (tests/ui/error-texts.test.js).
// In a text, {detail} is the error's detail ({head} and {tail} its two
// parts around its last space: "tessaryn-kv 1234") and {cause} the text of
// its cause; a cause the text does not place follows it in parentheses.
import { LANG } from "./i18n.js";
import { EN_ERRORS } from "./en/errors.js";

export const FR_ERRORS = {
  notSet: "erreur inconnue",
  unknown: "erreur inconnue",
  unreadableMessage: "message illisible",
  missingOperation: "opération manquante",
  unknownOperation: "opération inconnue : {detail}",
  appClosing: "l'application se ferme",
  incompleteRequest: "demande incomplète",
  unreadableContent: "contenu du fichier illisible",
  hostAbsent: "hôte absent",
  bridgeFailed: "l'échange avec l'application a échoué",
  projectStillLoading: "ce projet arrive encore du disque : réessaie dans un instant",
  projectCardsUnreadable: "les cartouches de ce projet sont illisibles",
  snapshotTooLate: "la sauvegarde n'a pas abouti en {detail} s",
  versionsUnreadable: "les versions n'ont pas pu être lues",

  diskFull: "le disque est plein",
  permissionDenied: "accès refusé (droits du dossier)",
  readOnlyDisk: "le disque est en lecture seule",
  systemError: "erreur du système ({detail})",

  workspaceReadOnly: "le dossier de l'atelier est en lecture seule",
  workspaceLocked: "la base de l'atelier est verrouillée par un autre programme",
  workspaceDamaged: "la base de l'atelier est endommagée",
  workspaceCannotOpen: "la base de l'atelier ne peut pas être ouverte",
  diskWriteError: "erreur d'écriture sur le disque",
  databaseError: "erreur de la base de l'atelier (code {detail})",
  diskMountedReadOnly: "le disque qui contient le dossier « {detail} » est monté en lecture seule",
  folderNotWritable: "le dossier « {detail} » n'est pas accessible en écriture (droits du dossier)",
  fileWriteProtected: "le fichier « {detail} » est protégé en écriture",
  folderCannotBeCreated: "le dossier « {detail} » ne peut pas être créé",
  workspaceCannotBeSetAside: "la base de l'atelier est illisible et ne peut pas être mise de côté : {cause}",
  workspaceNotRegularFile: "n'était pas un fichier ordinaire",
  workspaceUnreadableFile: "était illisible",
  workspaceForeignLayout:
    "était organisée par un autre programme ou une version plus récente, pas comme un atelier de Tessaryn ({detail})",
  workspaceHeldBy: "la base de l'atelier est tenue par {head} (processus {tail})",
  workspaceHeldByOther: "la base de l'atelier est tenue par un autre programme",
  workspaceMissing: "la base de l'atelier n'existe pas",
  workspaceNotOpen: "l'atelier n'est pas ouvert",
  pieceListUnreadable: "la liste des morceaux d'une valeur est illisible",
  pieceMissing: "un morceau d'une valeur manque",
  valueMismatch: "valeur désaccordée",
  readOnlyWorkspace: "l'atelier est ouvert en lecture seule",

  openedAside: "La base de l'atelier {cause} : elle a été mise de côté sous « {detail} » et un atelier neuf a été ouvert.",
  openedReadOnly:
    "L'atelier est ouvert en lecture seule : {cause}. Ton travail est affiché, mais aucun changement ne pourra y être enregistré. Rends ce dossier accessible en écriture, puis relance Tessaryn.",
  openedLocked:
    "L'atelier est occupé : {cause}. Tessaryn n'a rien ouvert et n'écrira rien tant qu'il la tient. Ferme ce programme, puis relance Tessaryn.",
  openFailed:
    "L'atelier ne peut pas être ouvert ({cause}, {detail}). Tes changements resteront en mémoire et ne seront pas enregistrés tant que le problème demeure.",

  cannotWriteFolder: "impossible d'écrire dans {detail} : {cause}",
  cannotWriteFile: "impossible d'écrire {detail} : {cause}",
  tooManySameNames: "trop de fichiers portent déjà ce nom dans {detail}",
  entryNameRefused: "nom de fichier refusé : {detail}",

  unknownFormat: "format inconnu « {detail} » (epub, docx, odt ou pdf)",
  nothingToExport: "rien à exporter",
  bookModelMissing: "modèle de livre manquant",
  bookModelUnreadable: "modèle de livre illisible (JSON mal formé)",
  bookModelInvalid: "modèle de livre invalide ({detail})",
  documentMissing: "document manquant",
  documentTooLarge: "document trop volumineux pour être importé",
  documentEncrypted: "document chiffré : enregistre-le sans mot de passe puis importe-le",
  documentUnreadable: "contenu du document illisible",
  archiveUnreadable: "archive illisible",
  archiveDirectoryOverflows: "archive corrompue : le répertoire central déborde de l'archive",
  archiveEntryOverflows: "archive corrompue : l'entrée {detail} déborde de l'archive",
  archiveEntryDamaged: "archive corrompue : l'entrée {detail} est abîmée",
  archiveEntryMissing: "entrée introuvable : {detail}",
  archiveEntryTooLarge: "entrée trop volumineuse une fois décompressée (plus de {detail} Mio)",
  compressionUnsupported: "méthode de compression non prise en charge ({detail})",
  compressedDataTruncated: "données compressées tronquées",
  compressedDataDamaged: "données compressées abîmées",
  inflaterUnavailable: "décompresseur indisponible",
  pdfCannotBeWritten: "écriture du PDF impossible",
  exportCancelled: "export annulé",
  fontReplaced: "police « {detail} » absente : remplacée par {cause}",
  fontStandIn: "« {detail} »",
  pdfModelExpected: "un modèle PDF est attendu",
  printAlreadyRunning: "une impression est déjà en cours",
  printFailed: "l'impression a échoué",

  addressRefused: "adresse refusée",
  addressMissing: "adresse manquante",
  noProgramForAddress: "aucun programme pour ouvrir cette adresse",
  noNetwork: "pas d'accès réseau",
  networkError: "erreur réseau",
  serverAnswered: "réponse {detail} du serveur",

  snapshotDamaged: "cette sauvegarde est endommagée : elle a été mise de côté et ne peut pas être restaurée",
  snapshotFailed: "la sauvegarde n'a pas pu être faite",
  snapshotCannotBeWritten: "la sauvegarde ne peut pas être écrite",
  snapshotCannotBeWrittenToDisk: "la sauvegarde ne peut pas être écrite sur le disque",
  snapshotReadBackDamaged: "la sauvegarde relue est endommagée",
  snapshotCannotBeFiled: "la sauvegarde ne peut pas être rangée : {cause}",
  snapshotChunkMissing: "un morceau manque",
  snapshotDescriptionAltered: "elle est coupée ou altérée",
  snapshotChunkCannotBeWritten: "un morceau de la sauvegarde ne peut pas être écrit",
  snapshotChunkCannotBeFiled: "un morceau de la sauvegarde ne peut pas être rangé : {cause}",
  snapshotNoSpace: "il reste trop peu de place sur le disque",
  snapshotCancelled: "la sauvegarde a été interrompue",
  workspaceUnreadable: "l'atelier ne peut pas être lu",
  snapshotUnreadable: "elle est illisible",
  snapshotOtherVersion: "elle n'est pas une sauvegarde de cette version",
  snapshotGone: "cette sauvegarde n'existe plus",
  snapshotUnknown: "sauvegarde inconnue",
  snapshotProjectMissing: "ce projet n'est pas dans cette sauvegarde",

  noticeSnapshotDamaged:
    "Une sauvegarde automatique s'est révélée endommagée à la vérification : elle a été mise de côté et ne peut pas être restaurée.",
  noticeSnapshotFailed: "Une sauvegarde automatique n'a pas pu être faite.",
  noticeSpaceFreed: "Il reste peu de place sur le disque : les sauvegardes automatiques les plus anciennes ont été supprimées.",
  noticeNoSpace: "Il reste trop peu de place sur le disque : aucune sauvegarde automatique n'a pu être faite.",
};

const TABLES = { fr: FR_ERRORS, en: EN_ERRORS };

// An error as the host sends it, or a code's name alone; anything else is unknown.
function asError(error) {
  if (typeof error === "string") return { code: error };
  if (error && typeof error === "object" && typeof error.code === "string") return error;
  return { code: "unknown" };
}

// The error in the author's language (`lang` defaults to the interface's).
export function errorText(error, lang = LANG) {
  const table = TABLES[lang] || FR_ERRORS;
  const { code, detail = "", cause } = asError(error);
  const template = table[code] ?? FR_ERRORS[code] ?? table.unknown;
  const causeText = cause ? errorText(cause, lang) : "";
  const whole = String(detail);
  const cut = whole.lastIndexOf(" ");
  const parts = { detail: whole, cause: causeText, head: whole.slice(0, Math.max(cut, 0)), tail: whole.slice(cut + 1) };
  let text = template.replace(/\{(detail|cause|head|tail)\}/g, (_, part) => parts[part]);
  if (causeText && !template.includes("{cause}")) text += ` (${causeText})`;
  return text;
}
