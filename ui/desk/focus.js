// Placeholder focus timer.
export function paintFocus() {}
