#!/usr/bin/env bash
# The uninstaller's removal against the same deletions by raw calls
# (bench/uninstall_bench.cpp). Its progress page is a window, so Wine needs a display:
# $DISPLAY when set, else a virtual one of its own. Run by hand after a build:
#   bench/uninstall_bench.sh [build-folder]          (default: build/)
# Aim: the uninstaller at most 1.2 times the raw calls.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
[ -f "$build/bin/uninstall_bench.exe" ] || {
    echo "$build/bin/uninstall_bench.exe is missing: build first (tools/test.sh)" >&2
    exit 1
}

source "$root/tools/run-session.sh"
"$root/tools/wine-run.sh" "$prefix" "$build/bin/uninstall_bench.exe"
