// Placeholder version history: records nothing yet and never opens.
// `hist.card` is the position whose history view is open (null: closed).
export const hist = { card: null };
export function histSnap() {}
export function saveVersion() {}
export function openHistory() {}
export function renderHistList() {}
export function renderHistEditor() {}
