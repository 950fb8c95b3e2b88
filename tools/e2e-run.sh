#!/usr/bin/env bash
# The end-to-end tests' emulator: runs a test program under Wine in the given prefix
# on a virtual display of that prefix's own, so the tests' windows, focus and tray
# never meet those of other test programs (on a shared display a window that takes the
# focus closes another program's open menu, and the tests' windows would take it from
# others). The display and the prefix's wineserver start on first use and stay for the
# next test; tools/e2e-stop.sh (called by tools/test.sh) stops both.
#   tools/e2e-run.sh PREFIX program.exe [arguments...]
set -euo pipefail
prefix=$(realpath -m "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh" "$prefix"
source "$here/virtual-display.sh"
state="$prefix.display"  # "<display number> <Xvfb process id>"
mkdir -p "$(dirname "$prefix")"
exec 8>"$state.lock"
flock 8
number="" pid=""
[ -f "$state" ] && read -r number pid <"$state" || true
if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$number" ]; then
    export DISPLAY=":$number"
else
    # A server left from before runs on a display that is gone.
    "$WINESERVER" -k </dev/null >/dev/null 2>&1 8>&- || true
    start_virtual_display
    echo "${DISPLAY#:} $xvfb_pid" >"$state"
fi
exec 8>&-
exec "$here/wine-run.sh" "$prefix" "$@"
