// One registry of stored keys: the page names them only in platform/keys.js,
// the host only through the header generated from it, and that header is
// the registry's.
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join, relative } from "node:path";
import { test } from "node:test";
import { header } from "../../tools/page-keys-header.mjs";

const ROOT = join(import.meta.dirname, "../..");
const files = (dir, ext) =>
  readdirSync(join(ROOT, dir), { recursive: true, withFileTypes: true })
    .filter((d) => d.isFile() && ext.some((e) => d.name.endsWith(e)))
    .map((d) => join(d.parentPath ?? d.path, d.name));

test("no page module but the registry writes out a stored key", () => {
  const naming = files("ui", [".js"]).filter((f) => !f.endsWith(join("platform", "keys.js")) && /["'`]qelm[:"'`]/.test(readFileSync(f, "utf8")));
  assert.deepEqual(naming.map((f) => relative(ROOT, f)), []);
});

test("the host names no page key outside the generated header", () => {
  const naming = ["host", "store", "publishing"].flatMap((dir) => files(dir, [".cpp", ".h"])).filter((f) => /"qelm/.test(readFileSync(f, "utf8")));
  assert.deepEqual(naming.map((f) => relative(ROOT, f)), []);
});

test("the host's header is the one the registry gives", (t) => {
  const built = join(ROOT, process.env.TESSARYN_BUILD || "build", "generated", "page_keys.h");
  if (!existsSync(built)) return t.skip("not built");
  assert.equal(readFileSync(built, "utf8"), header());
});
