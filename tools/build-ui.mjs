// Bundles the interface into ONE self-contained page:
//   node tools/build-ui.mjs OUTPUT.html [NOTICES]
// ui/index.html may include markup fragments with <!-- include path -->;
// the styles (ui/styles/main.css) and the script (ui/main.js) are inlined.
// NOTICES, when given, receives the licence of every npm package the page
// bundles (the build strips their comments, so the package ships them).
import { build } from "esbuild";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

const UI = "ui";
const [output, noticesOutput] = process.argv.slice(2);
if (!output) {
  console.error("usage: node tools/build-ui.mjs OUTPUT.html [NOTICES]");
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
    metafile: true,
  });
  bundled.push(...Object.keys(result.metafile.inputs));
  return result.outputFiles[0].text;
}

// The packages whose code went into the page, with their licence texts.
function notices(inputs) {
  const roots = new Set();
  for (const input of inputs) {
    const m = input.match(/^(.*node_modules\/(?:@[^/]+\/)?[^/]+)\//);
    if (m) roots.add(m[1]);
  }
  const parts = [
    "Tessaryn — the interface bundles these packages from the npm registry,",
    "each under its own licence, given here in full.",
  ];
  for (const root of [...roots].sort()) {
    const meta = JSON.parse(readFileSync(join(root, "package.json"), "utf8"));
    const file = readdirSync(root).find((f) => /^(licen[cs]e|copying)([-.][\w.-]*)?$/i.test(f));
    if (!file) throw new Error(`${meta.name} ships no licence file`);
    parts.push("", "-".repeat(72), `${meta.name} ${meta.version} — ${meta.license}`, "", readFileSync(join(root, file), "utf8").trim());
  }
  return parts.join("\n") + "\n";
}

const bundled = [];
const [script, styles] = await Promise.all([bundle("main.js", "js"), bundle("styles/main.css", "css")]);
// Inline text must not close its own element early.
const safeScript = script.replace(/<\/script/gi, "<\\/script");
const safeStyles = styles.replace(/<\/style/gi, "<\\/style");

let page = expandIncludes(readFileSync(join(UI, "index.html"), "utf8"));
page = page.replace("<!-- styles -->", () => `<style>\n${safeStyles}</style>`);
page = page.replace("<!-- script -->", () => `<script>\n${safeScript}</script>`);
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, page);
if (noticesOutput) {
  mkdirSync(dirname(noticesOutput), { recursive: true });
  writeFileSync(noticesOutput, notices(bundled));
}
