// Parses markup inertly: nothing in it runs or loads. Each `use` keeps its
// own parser, so a reader may call another while it walks its own tree.
const parsers = new Map();

export function parseFragment(markup, use = "default") {
  let parser = parsers.get(use);
  if (!parser) parsers.set(use, (parser = document.createElement("template")));
  parser.innerHTML = markup;
  return parser.content;
}
