// Opening and closing rules shared by every modal dialog: a dialog shows while
// it carries the class `show`; a click on its dimmed backdrop, on its "×" or on
// a button marked `data-close` hides it. Escape closes the dialogs that only
// show or set things (preferences, help); the prompt handles its own keys.
// An open dialog holds the focus: it takes it on opening, keeps Tab inside,
// and gives it back where it came from when it closes.

const ESCAPE_CLOSES = new Set(["prefs", "helpModal", "backupsModal", "statsModal"]);
const FOCUSABLE = "input:not([type=hidden]):not([disabled]), select:not([disabled]), textarea:not([disabled]), button:not([disabled]), a[href], [tabindex]:not([tabindex='-1'])";

export function openModal(id) {
  document.getElementById(id)?.classList.add("show");
}

export function closeModal(id) {
  document.getElementById(id)?.classList.remove("show");
}

// While a dialog is open the page's own shortcuts stay off: a key meant for
// the dialog must not move the cards behind it.
export function dialogOpen() {
  return Boolean(document.querySelector(".modal.show"));
}

const topDialog = () => [...document.querySelectorAll(".modal.show")].pop() || null;
const focusables = (modal) => [...modal.querySelectorAll(FOCUSABLE)].filter((el) => el.getClientRects().length);

function onClick(event) {
  const target = event.target instanceof Element ? event.target : null;
  if (!target) return;
  if (target.classList.contains("modal")) {
    target.classList.remove("show");
    return;
  }
  if (target.closest("[data-close]")) target.closest(".modal")?.classList.remove("show");
}

function onKey(event) {
  const modal = topDialog();
  if (!modal) return;
  if (event.key === "Escape" && ESCAPE_CLOSES.has(modal.id)) {
    event.preventDefault();
    modal.classList.remove("show");
  } else if (event.key === "Tab") {
    const items = focusables(modal);
    if (!items.length) return;
    const at = items.indexOf(document.activeElement);
    const last = items.length - 1;
    if (event.shiftKey && at <= 0) {
      event.preventDefault();
      items[last].focus();
    } else if (!event.shiftKey && (at === last || at < 0)) {
      event.preventDefault();
      items[0].focus();
    }
  }
}

// Whoever shows or hides a dialog, the focus follows: into the dialog's first
// field (or its first button other than "×"), then back.
const returnTo = new WeakMap();
function onToggled(modal) {
  if (modal.classList.contains("show")) {
    if (returnTo.has(modal)) return;
    returnTo.set(modal, document.activeElement);
    if (modal.contains(document.activeElement)) return;
    const items = focusables(modal);
    const first = items.find((el) => el.matches("input, select, textarea")) || items.find((el) => !el.matches(".x")) || items[0];
    first?.focus({ preventScroll: true });
  } else if (returnTo.has(modal)) {
    const back = returnTo.get(modal);
    returnTo.delete(modal);
    const inside = modal.contains(document.activeElement);
    // A hidden element must not keep the focus: the web view stalls its snapshots on it.
    if (inside) document.activeElement.blur();
    const free = inside || !document.activeElement || document.activeElement === document.body;
    if (free && back instanceof HTMLElement && back !== document.body && back.isConnected) back.focus({ preventScroll: true });
  }
}

export function initModals() {
  document.addEventListener("click", onClick);
  document.addEventListener("keydown", onKey);
  const watcher = new MutationObserver((changes) => {
    for (const change of changes) if (change.target.classList?.contains("modal")) onToggled(change.target);
  });
  for (const modal of document.querySelectorAll(".modal")) watcher.observe(modal, { attributes: true, attributeFilter: ["class"] });
}
