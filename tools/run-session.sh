# Sourced by tools/run.sh, tools/uninstall-demo.sh and the benchmarks' run commands, with
# $root and $build set: a Wine prefix of the caller's (prefix; else the run command's
# own, <build>/wineprefix-run, so the tests and their server are left alone) and a
# fresh wineserver on a display, the caller's $DISPLAY or else a virtual one (always
# a virtual one with want_virtual_display=1). Sets prefix, WINE, WINESERVER and
# headless (1: virtual display); end_run_session stops the server and the virtual
# display, and runs at exit unless the caller sets a trap of its own that calls it.
prefix=${prefix:-$build/wineprefix-run}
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
if [ -z "${DISPLAY:-}" ] || [ "${want_virtual_display:-0}" = 1 ]; then
    source "$root/tools/virtual-display.sh"
    start_virtual_display
    headless=1
fi
"$root/tools/wine-prefix.sh" "$prefix"
