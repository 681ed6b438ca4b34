// Placeholder frame of the main screen (header measure, menus, tools panel).
export function initLayout() {}
export function tpTab() {}
export function waShow() {}
export function waHide() {}
export function waToggle() {}
