#!/usr/bin/env bash
# The project's one test command: installs what is missing, builds everything with
# the mingw-w64 cross compiler and runs every test executable under Wine, in a
# private prefix inside the build folder, with a virtual display for the windows.
#   tools/test.sh [build-folder]          (default: build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")

"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
cmake --build "$build" -j "$(nproc)"

source "$root/tools/wine-env.sh" "$build/wineprefix"
# The unit tests' prefix, and the end-to-end tests' own with its display
# (tests/e2e/CMakeLists.txt, tools/e2e-run.sh).
stop_servers() {
    "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    "$root/tools/e2e-stop.sh" "$build/wineprefix-e2e"
}
xvfb_pid=""
cleanup() {
    stop_servers
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
# A display must exist before the wineservers start.
stop_servers
source "$root/tools/virtual-display.sh"
start_virtual_display
"$root/tools/wine-prefix.sh" "$build/wineprefix"

ctest --test-dir "$build" --output-on-failure -j 4 --timeout 1200
