// Opening and closing rules shared by every modal dialog: a dialog shows while
// it carries the class `show`; a click on its dimmed backdrop, on its "×" or on
// a button marked `data-close` hides it. Escape closes none of them.

export function openModal(id) {
  document.getElementById(id)?.classList.add("show");
}

export function closeModal(id) {
  document.getElementById(id)?.classList.remove("show");
}

function onClick(event) {
  const target = event.target instanceof Element ? event.target : null;
  if (!target) return;
  if (target.classList.contains("modal")) {
    target.classList.remove("show");
    return;
  }
  if (target.closest("[data-close]")) target.closest(".modal")?.classList.remove("show");
}

export function initModals() {
  document.addEventListener("click", onClick);
}

// While a dialog is open the page's own shortcuts stay off: a key meant for
// the dialog must not move the cards behind it.
export function dialogOpen() {
  return Boolean(document.querySelector(".modal.show"));
}
