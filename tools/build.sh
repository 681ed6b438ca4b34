#!/usr/bin/env bash
# Configures and builds everything into build/ (or $TESSARYN_BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${TESSARYN_BUILD:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
