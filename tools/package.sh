#!/usr/bin/env bash
# Builds the Debian package of Tessaryn into build/ (or $TESSARYN_BUILD) and
# prints its path. Install it with: sudo apt-get install ./build/tessaryn_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build="${TESSARYN_BUILD:-build}"
tools/setup.sh package
tools/build.sh
(cd "$build" && cpack -G DEB -B "$PWD/package" >/dev/null)
ls "$PWD/$build"/package/tessaryn_*.deb
