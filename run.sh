#!/usr/bin/env bash
# Installs what is missing, builds the application and the core it loads (nothing else) and
# starts it. A second run with nothing changed builds nothing.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
cmake --preset release >/dev/null
cmake --build --preset release --target mirt-note vesko_core
export VESKO_CORE_DIR="$PWD/build/release/lib"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1440x900x24" ./build/release/bin/mirt-note "$@"
fi
exec ./build/release/bin/mirt-note "$@"
