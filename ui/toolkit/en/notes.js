// English for the notes pane's texts beyond the base dictionary.
export const EN_NOTES = [
  ["＋ Note", "＋ Note"],
  ["notes · liées à ce projet", "notes · linked to this project"],
];
