#!/usr/bin/env bash
# Runs a command on an X server of its own. Tests with windows share the suite's X server, and
# whichever window is shown last takes the keyboard: a scenario's program would go inactive (and
# save, as it does when a user switches windows) because another test opened a window.
set -euo pipefail
dir=$(mktemp -d)
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/display"
# -displayfd: the server picks a free display itself, so parallel starts never collide.
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$dir/display" &
xvfb=$!
read -r number <"$dir/display"
DISPLAY=":$number" "$@"
