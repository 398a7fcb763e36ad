#!/usr/bin/env python3
"""Fails when a file of the monitoring core reaches a Qt Gui or Qt Widgets
header, directly or through any header it includes.

Usage: core-includes.py BUILD_DIR SOURCE_DIR...
Each file of the given source folders is preprocessed with its own compile
command from BUILD_DIR/compile_commands.json, and the headers it depends on
are checked.
"""
import json
import os
import shlex
import subprocess
import sys

FORBIDDEN = ("/QtGui/", "/QtWidgets/", "/QtOpenGL/", "/QtCharts/", "/QtMultimedia/")


def main() -> int:
    build, folders = sys.argv[1], [os.path.realpath(f) for f in sys.argv[2:]]
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    checked, failures = 0, []
    for entry in commands:
        source = os.path.realpath(entry["file"])
        if not any(source.startswith(folder + os.sep) for folder in folders):
            continue
        args = shlex.split(entry["command"])
        # Drop the output and compile flags; list the dependencies instead.
        kept, skip = [], False
        for a in args:
            if skip:
                skip = False
                continue
            if a in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
                continue
            if a in ("-c", "-MD", "-MMD"):
                continue
            kept.append(a)
        result = subprocess.run(kept + ["-M"], cwd=entry["directory"], capture_output=True, text=True)
        if result.returncode != 0:
            failures.append(f"{source}: cannot list its headers:\n{result.stderr}")
            continue
        checked += 1
        bad = sorted({d for d in result.stdout.replace("\\\n", " ").split() if any(m in d for m in FORBIDDEN)})
        if bad:
            failures.append(f"{source} reaches GUI headers:\n  " + "\n  ".join(bad[:5]))
    if checked == 0:
        failures.append("no source of the core was found in compile_commands.json")
    for f in failures:
        print(f)
    print(f"{checked} core files checked, {len(failures)} with GUI headers")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
