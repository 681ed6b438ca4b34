// Placeholder version history: records nothing yet.
export function histSnap() {}
export function saveVersion() {}
export function openHistory() {}
