// Placeholder frame of the main screen (header measure, menus, tools panel).
export function initLayout() {}
export function tpTab() {}
export function waShow() {}
export function waHide() {}
export function waToggle() {}
// Opens or closes the menu that holds the button; one menu open at a time.
export function toggleMenu(button) {
  const box = button.closest(".menu");
  const wasOpen = box?.classList.contains("open");
  document.querySelectorAll(".menu.open").forEach((m) => m.classList.remove("open"));
  if (box && !wasOpen) box.classList.add("open");
}
