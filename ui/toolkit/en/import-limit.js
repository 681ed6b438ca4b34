// English for the refusal of a file too large to import.
export const EN_IMPORT_LIMIT_PATTERNS = [
  [
    /^Import impossible : Ce fichier pèse ([\d,]+) Mo : au-delà de ([\d,]+) Mo, il n'est pas importé\.$/,
    "Import failed: this file weighs $1 MB: beyond $2 MB, it is not imported.",
  ],
  [
    /^Ce fichier pèse ([\d,]+) Mo : au-delà de ([\d,]+) Mo, il n'est pas importé\.$/,
    "This file weighs $1 MB: beyond $2 MB, it is not imported.",
  ],
];
