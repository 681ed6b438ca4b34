// Placeholder dialogs on the built-in boxes; the interface's own prompt comes later.
export function alertT(message) {
  alert(message);
}
export function confirmT(message) {
  return confirm(message);
}
// Resolves with the answer text, or null when cancelled.
export function uiPrompt(label, initial = "") {
  return Promise.resolve(prompt(label, initial));
}
