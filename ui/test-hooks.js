// What end-to-end tests call in the page, as `tessaryn.*`. Installed only
// when the app is driven by WebDriver: an author's page exposes nothing.
import { ws } from "./model/state.js";
import { save } from "./model/storage.js";
import { projectJSON } from "./model/project-json.js";
import { nwords, toText, valwords } from "./model/measures.js";
import { sectionsOf } from "./model/order.js";
import { flash } from "./toolkit/flash.js";
import { alertT, confirmT, uiPrompt } from "./toolkit/dialogs.js";
import { LANG, applyLang, setLang, tr } from "./toolkit/i18n.js";

export const automated = () => globalThis.navigator?.webdriver === true;

// `views`: the functions of the mounted regions that tests call directly.
export function installTestHooks(views) {
  if (!automated()) return;
  globalThis.tessaryn = {
    ws,
    save,
    projectJSON,
    toText,
    nwords,
    valwords,
    sectionsOf: () => sectionsOf(ws.beats),
    flash,
    alertT,
    confirmT,
    uiPrompt,
    tr,
    setLang,
    applyLang,
    lang: () => LANG,
    ...views,
  };
}
