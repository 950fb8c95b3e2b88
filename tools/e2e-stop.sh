#!/usr/bin/env bash
# Stops what tools/e2e-run.sh started for a prefix: its wineserver and its display.
#   tools/e2e-stop.sh PREFIX
set -uo pipefail
prefix=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh" "$prefix"
"$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
state="$prefix.display"
if [ -f "$state" ]; then
    read -r _ pid <"$state" || true
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
    rm -f "$state"
fi
exit 0
