// Shows that a long task is under way (a book being written, a manuscript
// being read). Quick tasks show nothing: the sign appears only once a task
// has lasted a moment, and stays until the last running task ends.
import { tr } from "./i18n.js";

const SHOW_AFTER_MS = 300;
const tasks = new Map(); // token -> message
let timer = null;
let next = 0;

function sign() {
  let node = document.getElementById("workingSign");
  if (!node) {
    node = document.createElement("div");
    node.id = "workingSign";
    node.className = "working-sign";
    node.setAttribute("role", "status");
    node.hidden = true;
    document.body.append(node);
  }
  return node;
}

function paint() {
  const messages = [...tasks.values()];
  const node = sign();
  node.textContent = messages.length ? tr(messages[messages.length - 1]) : "";
  node.hidden = messages.length === 0;
  document.body.classList.toggle("working", messages.length > 0);
}

// Starts a task; the function returned ends it (calling it again does nothing).
export function working(message) {
  const token = ++next;
  tasks.set(token, message);
  if (sign().hidden) {
    clearTimeout(timer);
    timer = setTimeout(paint, SHOW_AFTER_MS);
  } else paint();
  return () => {
    if (!tasks.delete(token)) return;
    if (tasks.size === 0) clearTimeout(timer);
    paint();
  };
}
