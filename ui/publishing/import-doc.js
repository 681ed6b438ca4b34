// Placeholder manuscript import.
export function importDoc() {}
