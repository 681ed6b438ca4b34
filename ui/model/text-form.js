// A cartouche's stored text is always the editor's markup. Plain text (a
// manuscript, a project file from another tool, a value stored by an older
// version) is turned into it once, where it comes in, so that no "<" or "&"
// the author wrote is ever read as markup.

// A tag as the rich-text area and the typed-block editor write it: one of
// their elements, attributes (if any) in double quotes. "a<b alors c" or
// "<Entrée>" are not tags in this sense, "<b>" is.
const EDITOR_TAG = new RegExp(
  "</?(?:div|p|br|b|strong|i|em|u|s|strike|span|font|sub|sup|mark|blockquote|ul|ol|li|h[1-6])" +
    '(?:\\s+[a-z][a-z-]*="[^"<>]*")*\\s*/?>',
  "i",
);

const CHAR_REFS = { "&": "&amp;", "<": "&lt;", ">": "&gt;", "\u00a0": "&nbsp;" };
const escapeText = (line) => line.replace(/[&<>\u00a0]/g, (c) => CHAR_REFS[c]);

// Whether a stored value holds a tag the editors write: when it does not, it
// is plain text from before (or from elsewhere).
export const holdsEditorTag = (full) => EDITOR_TAG.test(String(full ?? ""));

// Plain text as the area writes it: one div per line, an empty line a div
// holding a line break, "&", "<" and ">" as character references. Every
// line, the last one included, is a block: the value always holds a tag, so
// that it is never taken for plain text again.
export function plainToMarkup(text) {
  const s = text == null ? "" : String(text);
  if (!s) return "";
  return s
    .split(/\r?\n/)
    .map((line) => (line ? "<div>" + escapeText(line) + "</div>" : "<div><br></div>"))
    .join("");
}

// A stored `full` in the editor's markup: plain text is converted, markup
// (and anything that is not a text) is left as it is.
export function storedMarkup(full) {
  return typeof full === "string" && full && !holdsEditorTag(full) ? plainToMarkup(full) : full;
}

// A version list with each entry's text in markup; entries already in
// markup are kept as they are (the same objects), and so is the list when
// none changed.
export function versionsInMarkup(hist) {
  if (!Array.isArray(hist)) return hist;
  let out = null;
  hist.forEach((entry, k) => {
    if (!entry || typeof entry !== "object" || Array.isArray(entry)) return;
    const full = storedMarkup(entry.full);
    if (full === entry.full) return;
    out ??= hist.slice();
    out[k] = { ...entry, full };
  });
  return out ?? hist;
}

