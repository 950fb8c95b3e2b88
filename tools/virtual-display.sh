# Sourced: start_virtual_display starts Xvfb on the first free display number from 90
# on, exports DISPLAY and sets xvfb_pid; the caller kills that process when done. A
# display must exist before a wineserver starts, so callers stop their prefix's
# server first.
start_virtual_display() {
    local n
    for n in $(seq 90 140); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
            xvfb_pid=$!
            export DISPLAY=":$n"
            for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && return 0; sleep 0.1; done
            echo "Xvfb did not start on :$n" >&2
            return 1
        fi
    done
    echo "no free display number" >&2
    return 1
}
