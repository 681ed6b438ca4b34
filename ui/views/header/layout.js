// The header's height changes when it wraps (a longer project name, another
// language, a narrower window): its measured height is the layout variable
// --htop. Measured by a ResizeObserver after each layout, never by forcing a
// layout while the page is still being built.
export function keepHeaderHeight(header) {
  const measure = () =>
    document.documentElement.style.setProperty("--htop", Math.round(header.getBoundingClientRect().height) + "px");
  if ("ResizeObserver" in window) new ResizeObserver(measure).observe(header);
  else window.addEventListener("load", measure);
}
