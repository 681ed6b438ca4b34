#!/usr/bin/env bash
# Sets up, builds and starts Tessaryn.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh run
tools/build.sh
exec "${TESSARYN_BUILD:-build}/host/tessaryn"
