#!/usr/bin/env bash
# Builds what is missing and runs Tandrel under Wine on the Kovrel stand-in's demo
# units (no Kovrel.ini, no KOVREL_SCENARIO: its built-in world of three units).
#   tools/run.sh [--made-up-pc] [build-folder]      (default: build/)
# --made-up-pc runs TandrelTest.exe, the same program on a made-up PC with one
# Wi-Fi and one Ethernet adapter (Wine itself shows no Wi-Fi adapter).
#
# With $DISPLAY set, Tandrel shows there and runs until you quit it (its tray icon's
# Quit, or Exit in the window's system menu). Without a display it runs on a virtual
# one, waits until the list is filled, saves screenshots of the main dialog, the
# About box and the settings sheet's easy-connection page in English and in Japanese
# under <build>/screenshots, quits through the tray menu and prints the paths.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=Tandrel.exe
if [ "${1:-}" = "--made-up-pc" ]; then
    program=TandrelTest.exe
    shift
fi
build=$(realpath -m "${1:-$root/build}")

"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j "$(nproc)"

source "$root/tools/run-session.sh"

# Tandrel keeps its settings in the registry (HKCU\Software\Corvell\<program>); on a
# first run it would start hidden in the tray, so the window is shown at start unless
# the user has chosen otherwise.
key="HKCU\\Software\\Corvell\\${program%.exe}\\Config"
if ! "$WINE" reg query "$key" /v isMinimizeOnBoot </dev/null >/dev/null 2>&1; then
    "$WINE" reg add "$key" /v isMinimizeOnBoot /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
fi

# Tandrel creates its device list file in its working folder.
work="$build/run"
mkdir -p "$work"
cd "$work"
unset KOVREL_SCENARIO KOVREL_CALL_LOG TANDREL_TEST_PC

if [ "$headless" = 0 ]; then
    WINE_RUN_TIMEOUT=0 "$root/tools/wine-run.sh" "$prefix" "$build/bin/$program"
    exit 0
fi

shots="$build/screenshots"
mkdir -p "$shots"
windows_shots=$("$WINE" winepath -w "$shots" 2>/dev/null </dev/null)
"$root/tools/wine-run.sh" "$prefix" "$build/bin/showcase.exe" "$program" "$windows_shots" en >/dev/null
# The program's language comes from the locale Wine was started with.
LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8 "$root/tools/wine-run.sh" "$prefix" "$build/bin/showcase.exe" \
    "$program" "$windows_shots" ja >/dev/null 2> >(grep -v "setlocale" >&2)
for name in main-en about-en settings-en main-ja about-ja settings-ja; do
    echo "$shots/$name.png"
done
