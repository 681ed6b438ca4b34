// Every character the interface writes is drawn by some installed font:
// a missing glyph shows as a box ("＋ Cartouche" once did).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { test } from "node:test";

const ROOT = resolve(import.meta.dirname, "../..");
const page = join(ROOT, process.env.TESSARYN_BUILD || "build", "ui/index.html");

// Code points that are never drawn on their own.
const INVISIBLE = (cp) =>
  (cp >= 0xfe00 && cp <= 0xfe0f) || cp === 0x200d || cp === 0x200b || cp === 0xfeff || (cp >= 0xd800 && cp <= 0xdfff);

function coveredCodePoints() {
  const out = execFileSync("fc-list", ["--format", "%{charset}\n"], { encoding: "utf8" });
  const ranges = [];
  for (const line of out.split("\n"))
    for (const part of line.trim().split(/\s+/).filter(Boolean)) {
      const [a, b = a] = part.split("-").map((h) => parseInt(h, 16));
      ranges.push([a, b]);
    }
  return (cp) => ranges.some(([a, b]) => cp >= a && cp <= b);
}

test("every character of the bundled page has a font that draws it", { skip: !existsSync(page) && "page not built" }, () => {
  const text = readFileSync(page, "utf8");
  const used = new Set();
  for (const ch of text) {
    const cp = ch.codePointAt(0);
    if (cp >= 0x80 && !INVISIBLE(cp)) used.add(cp);
  }
  assert.ok(used.has(0xff0b), "the page uses the full-width plus");
  const covered = coveredCodePoints();
  const missing = [...used].filter((cp) => !covered(cp)).map((cp) => `U+${cp.toString(16).toUpperCase()} ${String.fromCodePoint(cp)}`);
  assert.deepEqual(missing, []);
});
