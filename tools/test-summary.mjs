// Adds up the results of every test runner: node tools/test-summary.mjs DIR
// Prints failures, then "N passed, N failed"; exits 1 when anything failed.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0;
let failed = 0;
const failures = [];

const junit = join(dir, "native.xml");
if (existsSync(junit)) {
  const xml = readFileSync(junit, "utf8");
  for (const m of xml.matchAll(/<testcase name="([^"]*)"[^>]*status="(\w+)"/g)) {
    if (m[2] === "run") passed++;
    else if (m[2] === "fail") {
      failed++;
      failures.push("native: " + m[1]);
    }
  }
} else {
  failed++;
  failures.push("native: no results");
}

for (const file of readdirSync(dir).filter((f) => f.endsWith(".tap"))) {
  const tap = readFileSync(join(dir, file), "utf8");
  const pass = tap.match(/^# pass (\d+)/m);
  const fail = tap.match(/^# fail (\d+)/m);
  if (!pass || !fail) {
    failed++;
    failures.push(`${file}: the runner did not finish`);
    continue;
  }
  passed += Number(pass[1]);
  failed += Number(fail[1]);
  for (const m of tap.matchAll(/^\s*not ok \d+ - (.*)$/gm)) failures.push(`${file}: ${m[1]}`);
}

if (failures.length) console.log("Failed:\n  " + failures.join("\n  "));
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
