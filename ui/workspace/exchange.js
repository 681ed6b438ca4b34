// Placeholder JSON exchange.
export function exportJSON() {}
export function importJSON() {}
