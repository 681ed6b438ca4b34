// English for the focus timer's words beyond the base dictionary.
export const EN_FOCUS = [
  ["▶ Reprendre", "▶ Resume"],
  ["⏸ Pause", "⏸ Pause"],
  ["en cours", "running"],
  ["en pause", "paused"],
];
