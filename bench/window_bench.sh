#!/usr/bin/env bash
# Tandrel.exe against a bare dialog of ours (bench/window_bench.cpp): start to a
# filled list and private memory, side by side, then Tandrel.exe's size once
# stripped. Run by hand after a build:
#   bench/window_bench.sh [build-folder]          (default: build/)
# Uses $DISPLAY when set, else a virtual display of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
for f in window_bench.exe bare_dialog.exe Tandrel.exe Kovrel.dll; do
    [ -f "$build/bin/$f" ] || { echo "$build/bin/$f is missing: build first (tools/test.sh)" >&2; exit 1; }
done

source "$root/tools/run-session.sh"

work=$(mktemp -d)
trap 'end_run_session; rm -rf "$work"' EXIT
(cd "$work" && "$root/tools/wine-run.sh" "$prefix" "$build/bin/window_bench.exe")

x86_64-w64-mingw32-strip -o "$work/Tandrel.exe" "$build/bin/Tandrel.exe"
size=$(stat -c %s "$work/Tandrel.exe")
echo "Tandrel.exe stripped: $size bytes ($(( (size + 1023) / 1024 )) KB; aim under 1024 KB)"
