// The author is told things through the built-in boxes (which block until
// answered) and asked for a text through the interface's own prompt dialog.
import { tr } from "./i18n.js";

export function alertT(message) {
  window.alert(tr(message));
}

export function confirmT(message) {
  return window.confirm(tr(message));
}

const el = (id) => document.getElementById(id);
let pending = null;

// Settles the open prompt: a text (possibly empty, never trimmed) or null.
function answer(value) {
  el("promptModal")?.classList.remove("show");
  const receive = pending;
  pending = null;
  receive?.(value);
}

export function uiPrompt(message, initial) {
  // A prompt left open would otherwise never settle its caller.
  if (pending) answer(null);
  const modal = el("promptModal");
  const input = el("promptInput");
  if (!modal || !input) return Promise.resolve(null);
  return new Promise((resolve) => {
    pending = resolve;
    el("promptMsg").textContent = tr(message);
    input.value = initial == null ? "" : String(initial);
    modal.classList.add("show");
    // Selected before any key can arrive (a timer let the first keys of a
    // fast answer land in front of the selection), and after the modal rules
    // have noted where the focus goes back to.
    queueMicrotask(() => {
      input.focus();
      input.select();
    });
  });
}

export function initPrompt() {
  el("promptOk")?.addEventListener("click", () => answer(el("promptInput").value));
  el("promptCancel")?.addEventListener("click", () => answer(null));
  el("promptModal")?.addEventListener("click", (event) => {
    if (event.target === event.currentTarget) answer(null);
  });
  el("promptInput")?.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      event.stopPropagation();
      answer(el("promptInput").value);
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      answer(null);
    }
  });
}
