#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs the whole suite.
# Widget tests render offscreen; tests labelled "display" (web views) use the X server
# started here, so the suite needs no desktop session.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.cache/ccache}"
cmake --preset ci >/dev/null
cmake --build --preset ci
jobs=$(nproc)
exec xvfb-run -a -s "-screen 0 1440x900x24" \
  ctest --test-dir build/ci --output-on-failure -j "$jobs" "$@"
