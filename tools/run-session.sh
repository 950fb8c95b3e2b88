# Sourced by tools/run.sh and bench/window_bench.sh, with $root and $build set: the
# run command's own Wine prefix (<build>/wineprefix-run, so the tests and their
# server are left alone) and a fresh wineserver on a display, the caller's $DISPLAY or
# else a virtual one. Sets prefix, WINE, WINESERVER and headless (1: virtual display);
# end_run_session stops the server and the virtual display, and runs at exit unless
# the caller sets a trap of its own that calls it.
prefix="$build/wineprefix-run"
source "$root/tools/wine-env.sh" "$prefix"
xvfb_pid=""
end_run_session() {
    "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap end_run_session EXIT
# A running server keeps the display it was started with.
"$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
headless=0
if [ -z "${DISPLAY:-}" ]; then
    source "$root/tools/virtual-display.sh"
    start_virtual_display
    headless=1
fi
"$root/tools/wine-prefix.sh" "$prefix"
