#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs the whole suite.
# Widget tests render offscreen; tests labelled "display" (web views) use the X server
# started here, so the suite needs no desktop session. Ends with the build and test times.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# The compiler cache lives in the user's cache folder, not in the checkout: a fresh checkout on
# a machine that built before starts warm.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
started=$(date +%s)
cmake --preset ci >/dev/null
cmake --build --preset ci
built=$(date +%s)
jobs=$(nproc)
status=0
run_tests() {
  xvfb-run -a -s "-screen 0 1440x900x24" ctest --test-dir build/ci --output-on-failure "$@"
}
# A few window tests depend on timing and can miss under a fully loaded machine: what fails in
# the parallel run runs once more alone, and is named, so that a flaky case stays visible.
if ! run_tests -j "$jobs" "$@"; then
  echo "Running the failed tests again, one at a time:"
  run_tests --rerun-failed -j 1 "$@" || status=$?
fi
tested=$(date +%s)
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
echo "Build: $(minutes $((built - started))), tests: $(minutes $((tested - built))) on $jobs cores"
exit "$status"
