#!/usr/bin/env bash
# The uninstaller's demo: installs the small demo product "Gadget Link" into a Wine prefix
# of its own (files, shortcuts, registry keys, its entry among the installed programs, a
# running service, and Uninst.exe with its INI files and pictures beside the product),
# runs Uninst.exe with its wizard, and then lists what is left of the product.
#   tools/uninstall-demo.sh [--restart] [build-folder]      (default: build/)
# With a display in DISPLAY, a person answers the wizard. Without one (or with
# UNINSTALL_DEMO_SHOTS=1) the demo runs on a virtual display, answers the wizard itself and
# writes a picture of each page to <build-folder>/uninstall-demo/screens/.
# --restart starts the uninstaller with -r, so the wizard ends on the page that offers to
# restart Windows (the demo answers "later").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
switches="-dlog"
if [ "${1:-}" = --restart ]; then
    switches="$switches -r"
    shift
fi
build=$(realpath -m "${1:-$root/build}")
work="$build/uninstall-demo"
prefix="$build/wineprefix-demo"

"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j 4 --target Uninst Setup64 unsupport_test_service uninstall_demo

# A person answers the wizard on $DISPLAY; else (or asked for pictures) the demo
# answers it itself on a virtual display.
[ -n "${UNINSTALL_DEMO_SHOTS:-}" ] && want_virtual_display=1
source "$root/tools/run-session.sh"
shots=""
[ "$headless" = 1 ] && shots=1

# What the product's installer would bring: the uninstaller and the product's INI files
# and pictures.
rm -rf "$work"
mkdir -p "$work/source" "$work/screens"
cp "$root"/tools/uninstall-demo/product/* "$build/bin/Uninst.exe" "$build/bin/_Setup64.dll" "$work/source/"
windows() { printf 'Z:%s' "${1//\//\\}"; }
demo() { "$root/tools/wine-run.sh" "$prefix" "$build/bin/uninstall_demo.exe" "$@"; }

demo install "$(windows "$work/source")" "$(windows "$build/bin/unsupport_test_service.exe")"
echo "Gadget Link is installed in C:\\Program Files\\Example Devices\\Gadget Link."
if [ -n "$shots" ]; then
    demo run --shots "$(windows "$work/screens")" $switches
    echo "Pictures of the wizard's pages: $work/screens/"
else
    echo "Answer the uninstaller's wizard on $DISPLAY."
    demo run $switches
fi
demo list || true
echo "The uninstaller's log: $prefix/drive_c/Gadget Link Demo/uninstall.log"
