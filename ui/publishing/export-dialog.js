// Placeholder book export dialog.
export function openExport() {}
