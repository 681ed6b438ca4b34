// The focus timer's pane and pill. Not built yet: painting draws nothing.
import { on } from "../../platform/hub.js";
import { EV } from "../../platform/events.js";

export function mountFocus() {
  function paintFocus() {}
  on(EV.PALETTE_CHANGED, paintFocus);
  on(EV.TOOLS_TAB, ({ key }) => {
    if (key === "focus") paintFocus();
  });
  return { paintFocus };
}
