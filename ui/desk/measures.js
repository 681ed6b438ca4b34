// Placeholder text measures: plain text and a simple word count.
export function toText(full) {
  const box = document.createElement("div");
  box.innerHTML = String(full ?? "");
  return box.innerText;
}
export function nwords(full) {
  const t = toText(full).trim();
  return t ? t.split(/\s+/).length : 0;
}
export function valwords() {
  return 0;
}
