#!/usr/bin/env bash
# Builds the Debian package from this build's install, checks its control data, that it
# holds exactly what `cmake --install` installs, that lintian finds no errors, and runs
# the program extracted from it without a display.
set -euo pipefail
cpack_command=$1 cmake_command=$2 build=$3 version=$4 id=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack_command" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/out/ostrela_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(cd "$work/out" && ls ./*.deb)"

# Dependencies come from dpkg-shlibdeps: the libraries the program links against.
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for package in libc6 libqt6core6 libqt6widgets6 libqt6network6 libcurl4 libmosquitto1; do
  # Debian 13 renamed many libraries with a t64 suffix.
  grep -qx "$package\(t64\)\?" <<<"$names" || fail "Depends lacks $package: $depends"
done
# Serial ports are driven directly on Linux.
! grep -q "libqt6serialport" <<<"$names" || fail "Depends names Qt SerialPort: $depends"

# The package holds what an install holds (modules included), under /usr.
"$cmake_command" --install "$build" --prefix "$work/install" >/dev/null
dpkg-deb -x "$deb" "$work/root"
listing() { (cd "$1" && find . ! -type d | sort); }
diff <(listing "$work/install") <(listing "$work/root/usr") >&2 ||
  fail "the package's files differ from the install's (< install, > package)"
for file in bin/ostrela lib/systemd/user/ostrela.service lib/systemd/system/ostrela.service share/applications/$id.desktop \
  share/metainfo/$id.metainfo.xml share/icons/hicolor/32x32/apps/$id.png \
  share/doc/ostrela/README.md share/doc/ostrela/changelog.gz share/man/man1/ostrela.1.gz; do
  [ -f "$work/root/usr/$file" ] || fail "no /usr/$file in the package"
done
# dpkg's record of the files matches them (sections are removed from the programs after install).
dpkg-deb -e "$deb" "$work/control"
(cd "$work/root" && md5sum --quiet -c "$work/control/md5sums") >&2 || fail "md5sums do not match the files"
copyright="$work/root/usr/share/doc/ostrela/copyright"
[ "$(head -n1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not in the machine-readable format"

# Errors fail; warnings are listed in the README.
lintian --fail-on error "$deb" >&2 || fail "lintian reports errors"

program="$work/root/usr/bin/ostrela"
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
version_line=$(nodisplay "$program" --version)
[ "$version_line" = "Ostrela $version" ] || fail "extracted program's --version printed '$version_line'"
# One reading for scripts, with no display and no configuration file.
reading=$(nodisplay "$program" --once --simulated-sensor=21.5) || fail "--once ended with $?"
[[ "$reading" == *21.5* ]] || fail "--once printed '$reading'"
echo "package $(basename "$deb") OK"
