#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs:
# the program, a valid desktop entry, the icons at their sizes and valid
# AppStream metadata; the installed program answers without a display.
set -euo pipefail
cmake_command=$1 build=$2 id=$3 probe=$4

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake_command" --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -x "$prefix/bin/ostrela" ] || fail "no executable bin/ostrela"
[ ! -e "$prefix/bin/ostrela.build-tree" ] || fail "the build folder's marker was installed"
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$desktop" ] || fail "no desktop entry"
[ -f "$metainfo" ] || fail "no AppStream metadata"

for size in 32 64; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  # PNG width and height: big-endian 32-bit numbers at bytes 16 and 20.
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$icon")
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "${size}x${size} icon is ${width}x${height}"
done

grep -qx "Icon=$id" "$desktop" || fail "desktop entry names another icon"
grep -qx "Exec=ostrela" "$desktop" || fail "desktop entry starts another program"
desktop-file-validate "$desktop" || fail "desktop-file-validate refused the desktop entry"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli refused the metadata"

# The optional capabilities are modules in <libdir>/ostrela/plugins.
plugins=$(find "$prefix" -path '*/ostrela/plugins' -type d)
[ -n "$plugins" ] || fail "no ostrela/plugins folder"
for module in chart sound mail publish; do
  [ -f "$plugins/$module.so" ] || fail "no $module module in $plugins"
done

# The installed program starts without mapping any module's libraries.
home=$(mktemp -d)
( cd "$home" && HOME=$home XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
    XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=offscreen exec "$prefix/bin/ostrela" ) >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -rf "$prefix" "$home"' EXIT
# The start writes the nine alarm sounds last.
for _ in $(seq 600); do
  [ "$(find "$home/cache" -type f 2>/dev/null | wc -l)" -ge 9 ] && break
  kill -0 $pid 2>/dev/null || fail "the installed program ended at start"
  sleep 0.1
done
[ "$(find "$home/cache" -type f | wc -l)" -ge 9 ] || fail "the installed program did not write its sounds"
if grep -E 'libQt6Charts|libQt6Multimedia|libcurl|libmosquitto' "/proc/$pid/maps"; then
  fail "the installed program mapped a module's library at start"
fi
kill $pid && wait $pid || true

# Each module loads from the installed tree and works, found the way the
# installed program finds it.
cp "$probe" "$prefix/bin/module-probe"
( cd "$home" && HOME=$home XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=offscreen "$prefix/bin/module-probe" ) \
  || fail "a module of the installed tree did not load or work"

version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/ostrela" --version)
[[ "$version" == "Ostrela "* ]] || fail "installed program's --version printed '$version'"
echo "install tree OK"
