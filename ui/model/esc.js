// Stored text made safe for generated markup. The ampersand goes first so
// the other references are not escaped twice; the apostrophe is left alone.
export function esc(s) {
  if (s === undefined || s === null) return "";
  return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// The same for the book writers and the formatted body, for any value.
export function xesc(v) {
  return esc(String(v));
}
