// Bundles the interface into ONE self-contained page:
//   node tools/build-ui.mjs OUTPUT.html
// ui/index.html may include markup fragments with <!-- include path -->;
// the styles (ui/styles/main.css) and the script (ui/main.js) are inlined.
import { build } from "esbuild";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

const UI = "ui";
const output = process.argv[2];
if (!output) {
  console.error("usage: node tools/build-ui.mjs OUTPUT.html");
  process.exit(2);
}

function expandIncludes(text, seen = new Set()) {
  return text.replace(/<!--\s*include\s+([\w./-]+)\s*-->/g, (_, path) => {
    if (seen.has(path)) throw new Error(`include cycle at ${path}`);
    const inner = readFileSync(join(UI, path), "utf8");
    return expandIncludes(inner, new Set([...seen, path]));
  });
}

async function bundle(entry, loader) {
  const result = await build({
    entryPoints: [join(UI, entry)],
    bundle: true,
    write: false,
    format: loader === "js" ? "iife" : undefined,
    target: ["es2022"],
    charset: "utf8",
    legalComments: "none",
    logLevel: "warning",
  });
  return result.outputFiles[0].text;
}

const [script, styles] = await Promise.all([bundle("main.js", "js"), bundle("styles/main.css", "css")]);
// Inline text must not close its own element early.
const safeScript = script.replace(/<\/script/gi, "<\\/script");
const safeStyles = styles.replace(/<\/style/gi, "<\\/style");

let page = expandIncludes(readFileSync(join(UI, "index.html"), "utf8"));
page = page.replace("<!-- styles -->", () => `<style>\n${safeStyles}</style>`);
page = page.replace("<!-- script -->", () => `<script>\n${safeScript}</script>`);
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, page);
