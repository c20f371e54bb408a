#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the application need.
# Idempotent: packages already present are skipped, so a second run costs one dpkg query.
set -euo pipefail

packages=(
  # build
  g++ clang-16 libclang-rt-16-dev lld-16 cmake ninja-build ccache pkg-config git
  # Qt
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webchannel-dev qt6-pdf-dev
  qt6-svg-dev qt6-httpserver-dev qt6-image-formats-plugins qtkeychain-qt6-dev libgl-dev
  qt6-declarative-dev qt6-l10n-tools libqt6opengl6-dev
  # libraries
  qcoro-qt6-dev nlohmann-json3-dev libyaml-cpp-dev libzip-dev libsqlite3-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libflatbuffers-dev flatbuffers-compiler
  libssl-dev zlib1g-dev libxkbcommon-dev
  # the core's HTTP client (deploy platforms, sharing service)
  libcurl4-openssl-dev
  # PDF typesetting (core/pdf: text, and formulas drawn from SVG) and the PDF checks of its tests
  libpango1.0-dev libcairo2-dev librsvg2-dev poppler-utils
  # HEIC and HEIF pictures (core/media)
  libheif-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # the smoke suite's keys typed through the X server (XTEST)
  libxtst-dev
  # the secure store test's private session bus (dbus-run-session)
  dbus-daemon
  # the Debian package: launcher entry and metadata checks, packing and its lint
  desktop-file-utils appstream dpkg-dev fakeroot lintian
)

# What the installed program needs at run time: the libraries its executable, libApp.so and
# libvesko_core.so link, the plug-ins and helper process Qt loads, Node.js for the PDF export's
# formula typesetter, and the fonts it ships with.
# The Debian package declares exactly these as its dependencies (packaging/CMakeLists.txt reads
# the list), so a name here is a Debian package name, one or more a line.
runtime=(
  libc6 libstdc++6 libgcc-s1
  libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6concurrent6 libqt6svg6
  libqt6dbus6 libqt6webenginecore6 libqt6webenginecore6-bin libqt6webenginewidgets6
  libqt6webchannel6 libqt6positioning6 libqt6pdf6 libqt6pdfwidgets6 libqt6printsupport6
  libqt6qml6 libqt6qmlmodels6 libqt6quick6 libqt6opengl6 libqt6keychain1 libqcoro6core0
  libqcoro6network0 qt6-image-formats-plugins
  libyaml-cpp0.7 libzip4 libsqlite3-0 libcmark-gfm0.29.0.gfm.6
  libcmark-gfm-extensions0.29.0.gfm.6 libssl3 zlib1g libcurl4
  libpango-1.0-0 libpangocairo-1.0-0 libharfbuzz0b libcairo2 librsvg2-2 libglib2.0-0
  libgdk-pixbuf-2.0-0 libheif1 libglx0 libopengl0
  nodejs xdg-utils
  fonts-noto-cjk fonts-paratype fonts-jetbrains-mono fonts-noto-color-emoji fonts-firacode
  fonts-dejavu-core
)
packages+=("${runtime[@]}")

# The code highlighter (app/editor/highlightjs) and the PDF formula typesetter (core/pdf/mathjax)
# are installed from the npm registry when the build is configured; Debian's npm serves where the machine has no Node.js of its own.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
