#!/usr/bin/env bash
# Builds the release configuration (only what the package holds) and packs it as a Debian
# package in build/release/package/. A second run with nothing changed only packs again.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
cmake --preset release >/dev/null
cmake --build --preset release --target mirt-note App vesko_core mirt_desktop_files
cpack --config build/release/CPackConfig.cmake -B build/release/package
ls -1 "$PWD"/build/release/package/*.deb
