// Drop-down menus: a `.menu` container holding its button and its `.menu-list`.
// At most one is open at a time. From the keyboard: the button opens its
// menu on Enter, the arrows move through the entries, Escape closes it and
// gives the focus back to the button.

const entries = (menu) => [...menu.querySelectorAll(".menu-list button")].filter((b) => !b.disabled);

function closeMenus() {
  for (const menu of document.querySelectorAll(".menu.open")) menu.classList.remove("open");
}

export function toggleMenu(button) {
  const menu = button?.closest(".menu");
  if (!menu) return;
  const wasOpen = menu.classList.contains("open");
  closeMenus();
  if (!wasOpen) menu.classList.add("open");
}

// Runs after the clicked control's own handler (it listens on the document):
// an item closes its menu, a click outside every menu closes them all, and a
// divider or the blank part of a list leaves it open.
function onPageClick(event) {
  const target = event.target instanceof Element ? event.target : null;
  if (!target || target.closest(".menu-list button") || !target.closest(".menu")) closeMenus();
}

function onKey(event) {
  const menu = document.querySelector(".menu.open");
  if (!menu) return;
  const items = entries(menu);
  const at = items.indexOf(document.activeElement);
  if (event.key === "Escape") {
    event.preventDefault();
    event.stopPropagation();
    closeMenus();
    menu.querySelector(":scope > button")?.focus();
  } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
    if (!items.length) return;
    event.preventDefault();
    const step = event.key === "ArrowDown" ? 1 : -1;
    const next = at < 0 ? (step > 0 ? 0 : items.length - 1) : (at + step + items.length) % items.length;
    items[next].focus();
  }
}

// A menu opened from the keyboard puts the focus on its first entry.
function onButtonKey(event) {
  if (event.key !== "Enter" && event.key !== " " && event.key !== "ArrowDown") return;
  const button = event.target instanceof Element ? event.target.closest(".menu > button") : null;
  if (!button) return;
  event.preventDefault();
  button.click();
  const menu = button.closest(".menu");
  if (menu.classList.contains("open")) entries(menu)[0]?.focus();
}

export function initMenus() {
  document.addEventListener("click", onPageClick);
  document.addEventListener("keydown", onKey, true);
  document.addEventListener("keydown", onButtonKey);
}
