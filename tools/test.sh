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
# The unit tests' prefix, and the end-to-end tests' own (tests/e2e/CMakeLists.txt).
prefixes=("$build/wineprefix" "$build/wineprefix-e2e")
stop_servers() {
    for prefix in "${prefixes[@]}"; do
        WINEPREFIX="$prefix" "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    done
}
xvfb_pid=""
cleanup() {
    stop_servers
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
# A display must exist before the wineservers start; any free number will do.
stop_servers
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$n"
        for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
        break
    fi
done
"$root/tools/wine-prefix.sh" "$build/wineprefix"

ctest --test-dir "$build" --output-on-failure -j 4 --timeout 1200
