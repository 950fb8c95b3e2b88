# Sourced: start_virtual_display starts Xvfb on the first free display number from 90
# on, exports DISPLAY and sets xvfb_pid; the caller kills that process when done. A
# display must exist before a wineserver starts, so callers stop their prefix's
# server first.
start_virtual_display() {
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        # No descriptor of the caller's (a lock, a pipe CTest reads) may stay open in Xvfb.
        Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp </dev/null >/dev/null 2>&1 8>&- 9>&- &
        xvfb_pid=$!
        for _ in $(seq 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        # Another program may have taken the same number at the same moment.
        if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
            export DISPLAY=":$n"
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    done
    echo "no virtual display could be started" >&2
    return 1
}
