// Drop-down menus: a `.menu` container holding its button and its `.menu-list`.
// At most one is open at a time.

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

export function initMenus() {
  document.addEventListener("click", onPageClick);
}
