#!/usr/bin/env bash
# systemd-analyze checks the user unit (exit 77, skipped, where it is missing), with the
# unit's program replaced by this build's; a unit it has any remark on fails.
set -euo pipefail
unit=$1 program=$2
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The user manager wants a private runtime folder.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

grep -qx 'Type=notify' "$unit" || fail "the unit does not wait for the program's readiness"
# The service's own program: no GUI library to load at each start.
grep -qx 'ExecStart=/usr/bin/ostrela-service --headless' "$unit" || fail "the unit starts something else"
# The watchdog must outlast the slowest reading period (30 s) with room for a slow read.
watchdog=$(sed -n 's/^WatchdogSec=//p' "$unit")
[ -n "$watchdog" ] || fail "the unit has no watchdog"
microseconds=$(systemd-analyze timespan "$watchdog" | sed -n 's/^ *μs: //p')
((microseconds >= 60000000)) || fail "WatchdogSec=$watchdog kills a healthy monitor at the 30 s rate"

sed "s|^ExecStart=/usr/bin/ostrela-service|ExecStart=$program|" "$unit" >"$work/ostrela.service"
remarks=$(systemd-analyze verify --user --man=no "$work/ostrela.service" 2>&1) || fail "systemd-analyze: $remarks"
[ -z "$remarks" ] || fail "systemd-analyze: $remarks"
echo "unit OK"
