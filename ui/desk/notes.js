// Placeholder: the project's notes are not shown yet.
export function loadNotes() {}
