// Building elements: text always goes in as text, never as markup.
export const byId = (id) => document.getElementById(id);

// el("button", { class: "x", text: "×", type: "button" }, ...children)
export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === "class") node.className = v;
    else if (k === "text") node.textContent = v;
    else node[k] = v;
  }
  node.append(...children);
  return node;
}

// Resolves once the page has shown a frame with what was just drawn (or
// after a short while, in a window that shows none).
export const afterPaint = () =>
  new Promise((resolve) => {
    const timer = setTimeout(resolve, 100);
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(timer);
        resolve();
      }, 0),
    );
  });
