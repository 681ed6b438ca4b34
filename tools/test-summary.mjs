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
  // A test cut short (a file that ran out of time) did not pass either.
  const cancelled = tap.match(/^# cancelled (\d+)/m);
  passed += Number(pass[1]);
  failed += Number(fail[1]) + (cancelled ? Number(cancelled[1]) : 0);
  for (const m of tap.matchAll(/^(\s*)not ok \d+ - (.*)$/gm)) {
    // The failure's own report (error, where, first lines of its stack) so a
    // run that cannot be looked at afterwards still says what went wrong.
    const block = tap.slice(m.index + m[0].length).split("\n").slice(1);
    const end = block.findIndex((line) => line.trim() === "...");
    const report = block.slice(0, end < 0 ? 0 : end).filter((line) => line.trim() && !/^(---|duration_ms:|failureType:|name:)/.test(line.trim()));
    failures.push(`${file}: ${m[2]}` + (report.length ? "\n      " + report.slice(0, 14).map((l) => l.trim()).join("\n      ") : ""));
  }
}

if (failures.length) console.log("Failed:\n  " + failures.join("\n  "));
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
