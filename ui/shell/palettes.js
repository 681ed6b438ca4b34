// Placeholder: the default palette only.
export function initSettings() {}
