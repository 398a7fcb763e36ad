#!/usr/bin/env bash
# systemd-analyze checks a unit of the service (exit 77, skipped, where it is missing), with
# the unit's program replaced by this build's; a unit it has any remark on fails.
#   check-service-unit.sh UNIT PROGRAM user     the user unit
#   check-service-unit.sh UNIT PROGRAM system   the system unit: its own user, and an
#                                               exposure `systemd-analyze security` rates OK or better
set -euo pipefail
unit=$1 program=$2 mode=$3
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A user manager wants a private runtime folder.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

grep -qx 'Type=notify' "$unit" || fail "the unit does not wait for the program's readiness"
# The program feeds the watchdog at half its period whatever the rate: any period will do.
grep -q '^WatchdogSec=' "$unit" || fail "the unit has no watchdog"
# The service's own program: no GUI library to load at each start.
if [ "$mode" = user ]; then
  start='ExecStart=/usr/bin/ostrela-service --headless'
else
  start='ExecStart=/usr/bin/ostrela-service --headless --config /etc/ostrela/ostrela.conf'
  grep -qx 'DynamicUser=yes' "$unit" || fail "the unit runs as root"
fi
grep -qx "$start" "$unit" || fail "the unit starts something else"

sed "s|^ExecStart=/usr/bin/ostrela-service|ExecStart=$program|" "$unit" >"$work/ostrela.service"
remarks=$(systemd-analyze verify "--$mode" --man=no "$work/ostrela.service" 2>&1) || fail "systemd-analyze: $remarks"
[ -z "$remarks" ] || fail "systemd-analyze: $remarks"
if [ "$mode" = system ]; then
  # "→ Overall exposure level for ostrela.service: 1.7 OK 🙂"
  rating=$(systemd-analyze security --offline=yes "$work/ostrela.service" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\) \([A-Z]*\).*/\1 \2/p')
  [ -n "$rating" ] || fail "systemd-analyze security gave no rating"
  case ${rating#* } in
    PERFECT | SAFE | OK) echo "exposure $rating" ;;
    *) fail "exposure $rating: not OK or better" ;;
  esac
fi
echo "unit OK"
