#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target mirt-note vesko_core
export VESKO_CORE_DIR="$PWD/build/release/lib"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1440x900x24" ./build/release/bin/mirt-note "$@"
fi
exec ./build/release/bin/mirt-note "$@"
