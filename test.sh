#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs the whole suite.
# Widget tests render offscreen; tests labelled "display" (web views) use the X server
# started here, so the suite needs no desktop session. Ends with the build and test times and
# the tests that took longest.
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
build_dir=build/ci
log="$build_dir/test-run.log"
# -noreset: the server otherwise resets whenever its last client leaves, and drops a test that
# connects during the reset (its next write ends it with SIGPIPE).
run_tests() {
  xvfb-run -a -s "-screen 0 1440x900x24 -noreset" ctest --test-dir "$build_dir" --output-on-failure "$@"
}

# A test that fails in the parallel run and passes alone still fails the suite: it hides either a
# product fault or a test that assumes an idle machine. The second run only reports which it is.
# tests/quarantine.txt may name such a test, with the reason, while its cause is being mended.
quarantined() {
  grep -v '^[[:space:]]*#' tests/quarantine.txt 2>/dev/null | awk '{print $1}' | grep -qxF "$1"
}
status=0
if ! run_tests -j "$jobs" "$@" 2>&1 | tee "$log"; then
  failed=$(cut -d: -f2 "$build_dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
  echo "Running the failed tests again, one at a time, to tell a fault from a flaky case:"
  # CTest rewrites its list of failed tests only when some failed again.
  still=""
  if ! run_tests --rerun-failed -j 1 "$@" 2>&1 | tee -a "$log"; then
    still=$(cut -d: -f2 "$build_dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
  fi
  for name in $failed; do
    if grep -qxF "$name" <<<"$still"; then
      echo "FAILED: $name"
      status=1
    elif quarantined "$name"; then
      echo "Quarantined, passed alone: $name"
    else
      echo "FAILED in the parallel run, passed alone (flaky): $name"
      status=1
    fi
  done
  # A run that failed without naming a test (a crash of CTest itself, a bad argument).
  if [ -z "$failed" ]; then
    status=1
  fi
fi
tested=$(date +%s)

minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
echo "Build: $(minutes $((built - started))), tests: $(minutes $((tested - built))) on $jobs cores"
slow=$(sed -nE 's/^.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$log" |
  awk '$1 > 30' | sort -rn)
if [ -n "$slow" ]; then
  echo "Tests over 30 s:"
  awk '{printf "  %6.1f s  %s\n", $1, $2}' <<<"$slow"
fi
exit "$status"
