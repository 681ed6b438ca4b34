// Placeholder translation: the interface stays in French.
export function tr(text) {
  return text;
}
export function applyLang() {}
export function toggleLang() {}
