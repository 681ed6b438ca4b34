// Placeholder formatted preview.
export function openPreview() {}
