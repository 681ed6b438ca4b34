#!/usr/bin/env bash
# Runs every tests/e2e/*.test.js in parallel shards, each under its own X
# server (so one test's key presses and window focus never reach another),
# one TAP file per test file into RESULTS_DIR: tools/e2e-shards.sh RESULTS_DIR
#
# TESSARYN_E2E_SHARDS     how many shards (default: nproc/3, from 1 to 4)
# TESSARYN_TEST_SLOWDOWN  scales every wait and the limit per file (default 1)
# Files listed in ALONE run after the shards, one after another, so that
# their timing and the package build do not compete with other apps.
set -uo pipefail
cd "$(dirname "$0")/.."

results="$1"
work="$results/e2e-queue"
build="${TESSARYN_BUILD:-build}"
durations="$build/e2e-durations.txt"
ALONE=(package.test.js focus-timer.test.js player.test.js)

slowdown="${TESSARYN_TEST_SLOWDOWN:-1}"
export TESSARYN_TEST_SLOWDOWN="$slowdown"
limit=$(awk -v s="$slowdown" 'BEGIN { printf "%d", 300000 * (s < 1 ? 1 : s) }')

# One file: its TAP, its time for the next run's order, a line of progress.
run_file() {
  local path="$1" name start secs status
  name=$(basename "$path" .test.js)
  start=$(date +%s)
  node --test --test-concurrency=1 --test-timeout="$limit" --test-reporter=tap "$path" \
    > "$results/e2e-$name.tap" 2>&1
  secs=$(($(date +%s) - start))
  status=FAILED
  grep -q "^# fail 0$" "$results/e2e-$name.tap" && grep -q "^# cancelled 0$" "$results/e2e-$name.tap" && status=ok
  echo "$(basename "$path") $secs" >> "$work/times"
  printf '  %-6s %4ss  %s\n' "$status" "$secs" "$(basename "$path")"
}

# A shard takes the next file from the list until none is left.
if [ "${2:-}" = --shard ]; then
  id="$3" list="$4"
  touch "$work/started-$id"
  while :; do
    i=$(flock "$work/next" sh -c 'i=$(cat "$0"); echo $((i + 1)) > "$0"; echo "$i"' "$work/next")
    path=$(sed -n "$((i + 1))p" "$list")
    [ -z "$path" ] && break
    run_file "$path"
  done
  exit 0
fi

# xvfb-run -a may pick the display number another server is taking at the same
# moment: a shard whose X server did not start tries again.
under_x() {
  local id="$1" list="$2" attempt
  for attempt in 1 2 3 4 5; do
    # -noreset: by default the X server resets when its last client leaves, and
    # refuses the apps that connect meanwhile (between two tests).
    xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$PWD/tools/e2e-shards.sh" "$results" --shard "$id" "$list" \
      2> "$work/xvfb-$id.log"
    [ -e "$work/started-$id" ] && return
    sleep "$attempt"
  done
  echo "  shard $id: no X server ($(tail -n 1 "$work/xvfb-$id.log"))"
}

shards="${TESSARYN_E2E_SHARDS:-$(($(nproc) / 3))}"
[ -z "${TESSARYN_E2E_SHARDS:-}" ] && [ "$shards" -gt 4 ] && shards=4
[ "$shards" -lt 1 ] && shards=1
mkdir -p "$work"

# The longest files first (their time in the last run; a new file counts as
# long), so that no shard begins a long file when the others are done.
is_alone() { local f; for f in "${ALONE[@]}"; do [ "$f" = "$1" ] && return 0; done; return 1; }
for path in tests/e2e/*.test.js; do
  name=$(basename "$path")
  is_alone "$name" && continue
  secs=$(awk -v n="$name" '$1 == n { print $2 }' "$durations" 2>/dev/null | tail -n 1)
  echo "${secs:-9999} $path"
done | sort -rn | awk '{ print $2 }' > "$work/queue"
: > "$work/alone"
for name in "${ALONE[@]}"; do [ -f "tests/e2e/$name" ] && echo "tests/e2e/$name" >> "$work/alone"; done

echo "   $shards shards, slowdown $slowdown"
echo 0 > "$work/next"
for id in $(seq 1 "$shards"); do
  under_x "$id" "$work/queue" &
  sleep 1
done
wait

if [ -s "$work/alone" ]; then
  echo 0 > "$work/next"
  under_x alone "$work/alone"
fi

# A file no shard could run counts as failed (its runner never finished).
while read -r path; do
  tap="$results/e2e-$(basename "$path" .test.js).tap"
  [ -e "$tap" ] || echo "not run: no X server" > "$tap"
done < <(cat "$work/queue" "$work/alone")

# The times of this run order the next one.
[ -f "$work/times" ] && cp "$work/times" "$durations"
sort -k2 -rn "$work/times" 2>/dev/null | head -n 5 | awk '{ printf "   slowest: %s %ss\n", $1, $2 }'
