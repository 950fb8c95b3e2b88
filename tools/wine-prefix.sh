#!/usr/bin/env bash
# Makes sure the private prefix exists and configured, and that its wineserver runs.
# Safe to call from many processes at once (a lock serialises the set-up).
set -euo pipefail
prefix=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh" "$prefix"
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9

# "wineserver -p" forks a persistent server and returns 0, or returns non-zero when
# this prefix already has one. The first program after a server start launches
# Wine's services; give it nothing but /dev/null to inherit.
start_server() {
    mkdir -p "$prefix"
    # Neither the server nor the services may inherit the lock (fd 9), or it would
    # stay held for as long as they live.
    if "$WINESERVER" -p </dev/null >/dev/null 2>&1 9>&-; then
        timeout 300 "$WINE" wineboot "$@" </dev/null >/dev/null 2>&1 9>&- || true
    fi
}

if [ ! -f "$prefix/.tandrel-ready" ]; then
    "$WINESERVER" -k </dev/null >/dev/null 2>&1 9>&- || true
    rm -rf "$prefix"
    start_server -i
    # Debian does not copy Wine's own fonts into a new prefix.
    mkdir -p "$prefix/drive_c/windows/Fonts"
    cp -n /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
    reg() { timeout 60 "$WINE" reg add "$@" /f </dev/null >/dev/null 2>&1 9>&-; }
    # A crash prints a backtrace and ends instead of waiting in a dialog.
    reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
    # Without a window manager every hide would wait a second.
    reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
    reg 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N
    # Japanese texts in dialogs.
    if [ -f /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ]; then
        cp -n /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$prefix/drive_c/windows/Fonts/" || true
        for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
            reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
                /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei'
        done
    fi
    touch "$prefix/.tandrel-ready"
    # Right after creating a prefix a second services.exe was seen, and every service
    # start then failed with "database locked"; a fresh server session avoids it.
    "$WINESERVER" -k </dev/null >/dev/null 2>&1 9>&- || true
    "$WINESERVER" -w </dev/null >/dev/null 2>&1 9>&- || true
fi

# A new prefix links the user's Desktop, Documents and the like to the host's home
# folder, which every prefix shares: a test that makes or deletes a shortcut there would
# touch the home folder and the other prefixes' tests. Each prefix gets folders of its own.
for link in "$prefix"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
        rm -f "$link"
        mkdir -p "$link"
    fi
done

start_server
