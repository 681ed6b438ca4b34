// English for the texts each region adds beyond the base dictionary; one
// file per region under en/, so regions never edit each other's entries.
export const EN_REGIONS = [];
