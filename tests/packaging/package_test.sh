#!/usr/bin/env bash
# package_test.sh <build-dir> <version> <cpack> <keep-as>
# Packs the build tree with its CPack configuration, unpacks the .deb with dpkg-deb -x and
# starts the unpacked program headless on fresh folders until its home screen is shown. The
# package, once checked, is copied to <keep-as>.
set -euo pipefail
build=$1 version=$2 cpack=$3 keep_as=$4
app_id=org.mirtnote.MirtNote
# A package from an earlier run must not stand in for one this run failed to make.
rm -f "$keep_as"

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# gzip packs several times faster than the release's xz; the content is the same.
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = mirt-note ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version) is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6webenginecore6 libqt6svg6 fonts-noto-cjk nodejs; do
  [[ ", $depends," == *", $needed,"* ]] || fail "Depends lacks $needed: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/mirt-note usr/lib/mirt-note/libApp.so usr/lib/mirt-note/libvesko_core.so \
         usr/lib/mirt-note/mathjax/vesko_mathjax.js usr/lib/mirt-note/mathjax/es5/core.js \
         usr/lib/mirt-note/mathjax/LICENSE \
         usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$app_id.svg \
         usr/share/icons/hicolor/48x48/apps/$app_id.png \
         usr/share/icons/hicolor/256x256/apps/$app_id.png \
         usr/share/man/man1/mirt-note.1.gz \
         usr/share/doc/mirt-note/copyright usr/share/doc/mirt-note/changelog.gz; do
  [ -s "$root/$f" ] || fail "the package lacks $f"
done
# Every library the packaged programs link comes from a package the package depends on.
owner_of() {
  local path=$1 owner
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null) || return 1
  owner=${owner%%: *}
  echo "${owner%%:*}"
}
known_libraries=$(ldconfig -p)
for elf in "$root"/usr/bin/mirt-note "$root"/usr/lib/mirt-note/*.so; do
  for lib in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [ -e "$root/usr/lib/mirt-note/$lib" ] && continue
    path=$(awk -v n="$lib" '$1 == n && /x86-64/ { print $NF; exit }' <<<"$known_libraries")
    [ -n "$path" ] || fail "$lib, linked by $elf, is not installed here"
    owner=$(owner_of "$path") || fail "no package owns $path"
    [[ ", $depends," == *", $owner,"* ]] || fail "$(basename "$elf") links $lib from $owner, which Depends lacks"
  done
done
# The packaged formula typesetter finds every component it loads: it says it is ready, then
# leaves at the end of its input.
[ "$(node "$root/usr/lib/mirt-note/mathjax/vesko_mathjax.js" </dev/null)" = R ] \
  || fail "the packaged formula typesetter does not load"
# A PNG that says 48x48 is 48 by 48 pixels.
png=$root/usr/share/icons/hicolor/48x48/apps/$app_id.png
[ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" = 0000003000000030 ] || fail "48x48 icon size"

desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
# Debian's own reading of the launcher entry, which the validator above does not share (a file
# type claimed with no file passed on).
status=0
lintian --check-part menu-format --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || status=$?
[ "$status" -le 1 ] || { cat "$work/lintian.log"; fail "lintian did not run ($status)"; }
if grep -E '^[EW]: ' "$work/lintian.log"; then fail "lintian on the launcher entry"; fi
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$app_id.metainfo.xml" \
  || fail "appstreamcli validate"

# Fresh folders, no core folder named: the program has only what the package put down.
mkdir -p "$work/home"
env -u VESKO_CORE_DIR -u LD_LIBRARY_PATH \
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" MIRT_DOCUMENTS_ROOT="$work/documents" \
  MIRT_CONFIG_DIR="$work/config" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='mirt.*=true' \
  "$root/usr/bin/mirt-note" >"$work/program.log" 2>&1 &
pid=$!
shown=
for _ in $(seq 1 900); do
  if grep -q "home screen shown" "$work/program.log"; then shown=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$shown" ]; then
  cat "$work/program.log"
  fail "the unpacked program did not reach its home screen"
fi
# Every library of this project it runs comes from the unpacked tree, none from the build.
maps=$(cat "/proc/$pid/maps")
grep -q " $root/usr/lib/mirt-note/libvesko_core.so$" <<<"$maps" || fail "the core was not loaded from the package"
grep -q " $root/usr/lib/mirt-note/libApp.so$" <<<"$maps" || fail "libApp.so was not loaded from the package"
if grep -F " $build/" <<<"$maps"; then fail "files of the build tree are mapped"; fi
echo "packaged program reached the home screen"
mkdir -p "$(dirname "$keep_as")"
cp "$deb" "$keep_as.part" && mv "$keep_as.part" "$keep_as"
