#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs:
# the program, a valid desktop entry, the icons at their sizes and valid
# AppStream metadata; the installed program answers without a display.
set -euo pipefail
cmake_command=$1 build=$2 id=$3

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

version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/ostrela" --version)
[[ "$version" == "Ostrela "* ]] || fail "installed program's --version printed '$version'"
echo "install tree OK"
