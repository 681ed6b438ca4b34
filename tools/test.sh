#!/usr/bin/env bash
# Sets up, builds and runs every test: native (CTest), page logic (node),
# end to end in the real app (WebDriver under Xvfb). Ends with "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test || exit 1
tools/build.sh || { echo "0 passed, 1 failed"; exit 1; }

build="${TESSARYN_BUILD:-build}"
results="${TESSARYN_RESULTS:-$build/test-results}"
rm -rf "$results" && mkdir -p "$results" && results=$(cd "$results" && pwd)
export TESSARYN_BINARY="$PWD/$build/host/tessaryn"
export TESSARYN_KV="$PWD/$build/store/tessaryn-kv"
export TESSARYN_BOOK="$PWD/$build/publishing/tessaryn-book"

echo "== native tests"
(cd "$build" && ctest -j "$(nproc)" --output-on-failure --output-junit "$results/native.xml") \
  > "$results/native.log" 2>&1
tail -n 4 "$results/native.log"

if compgen -G "tests/ui/*.test.js" >/dev/null; then
  echo "== page logic"
  node --test --test-reporter=tap tests/ui/ > "$results/ui.tap" 2>&1
  grep -E "^# (pass|fail)" "$results/ui.tap"
fi

echo "== end to end"
tools/e2e-shards.sh "$results"

node tools/test-summary.mjs "$results"
