// The sticky columns sit just under the header, whose height changes when it
// wraps: the header's measured height is the layout variable --htop.
export function keepHeaderHeight(header) {
  const measure = () =>
    document.documentElement.style.setProperty("--htop", Math.round(header.getBoundingClientRect().height) + "px");
  measure();
  window.addEventListener("resize", measure);
  window.addEventListener("load", measure);
  // A longer project name or another language can wrap the header without any
  // resize of the window.
  if ("ResizeObserver" in window) new ResizeObserver(measure).observe(header);
}
