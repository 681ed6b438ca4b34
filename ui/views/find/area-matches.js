// The matches of a query in the editor's fields, as ranges of the page:
// the text area is read as a stored text is searched (a newline where a
// line begins or ends), so its k-th match is the k-th the project finds.
import { makeQuery, matchesIn, prepare, settle } from "../../model/find-match.js";
import { BUDGET_MS } from "../../model/find.js";
import { runExpression } from "../../platform/regex-worker.js";

const LINE = /^(DIV|P|LI|UL|OL|H[1-6]|BLOCKQUOTE|PRE|TABLE|TR|TD|TH|BR)$/;

// The area's text and where each text node starts in it.
function readArea(area) {
  let text = "";
  const nodes = [];
  const walk = (parent) => {
    for (let n = parent.firstChild; n; n = n.nextSibling) {
      if (n.nodeType === Node.TEXT_NODE) {
        nodes.push({ node: n, at: text.length });
        text += n.data;
      } else if (n.nodeType === Node.ELEMENT_NODE) {
        const line = LINE.test(n.nodeName);
        if (line) text += "\n";
        walk(n);
        if (line && n.nodeName !== "BR") text += "\n";
      }
    }
  };
  walk(area);
  return { text: text.replace(/\u00a0/g, " "), nodes };
}

function pointAt(nodes, pos, end) {
  let lo = 0;
  let hi = nodes.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    // The end of a match belongs to the node it ends in, its start to the one it starts in.
    if (end ? nodes[mid].at < pos : nodes[mid].at <= pos) lo = mid;
    else hi = mid - 1;
  }
  const { node, at } = nodes[lo];
  return [node, Math.min(Math.max(pos - at, 0), node.data.length)];
}

// { matches: [[start, end], …], ranges (text area only), error, stopped }
export async function fieldMatches(field, q, options) {
  const query = makeQuery(q, options);
  if (query.error) return { error: query.error, matches: [] };
  const isArea = !("value" in field) || field.isContentEditable;
  const read = isArea ? readArea(field) : { text: field.value.replace(/\u00a0/g, " "), nodes: null };
  let found;
  if (options.regex) {
    const prepared = prepare(read.text, query);
    const got = await runExpression(query.source, query.flags, [prepared.text], BUDGET_MS);
    if (got.timedOut) return { stopped: true, matches: [] };
    if (got.empty) return { error: "l'expression trouve du vide : elle ne peut pas servir", matches: [] };
    found = settle(prepared, got.out[0], query);
  } else {
    found = matchesIn(read.text, query);
    if (query.emptyHit) return { error: "l'expression trouve du vide : elle ne peut pas servir", matches: [] };
  }
  const matches = [];
  for (let k = 0; k < found.length; k += 2) matches.push([found[k], found[k + 1]]);
  if (!isArea || !read.nodes.length) return { matches, ranges: null };
  const ranges = matches.map(([s, e]) => {
    const range = new Range();
    range.setStart(...pointAt(read.nodes, s, false));
    range.setEnd(...pointAt(read.nodes, e, true));
    return range;
  });
  return { matches, ranges };
}

// Selects the k-th match in a one-line or multi-line field (a note's).
export async function selectMatchIn(field, q, options, k) {
  const { matches } = await fieldMatches(field, q, options);
  field.focus();
  const m = matches[k];
  if (m) field.setSelectionRange(m[0], m[1]);
}
