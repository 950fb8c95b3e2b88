#!/usr/bin/env bash
# Runs a Windows program under Wine in the given private prefix:
#   tools/wine-run.sh PREFIX program.exe [arguments...]
# Sets the prefix up on first use and keeps one persistent wineserver for it, so a
# program starts in a few milliseconds and Wine's background services never inherit
# a pipe from the caller (whoever reads such a pipe would wait for ever).
set -euo pipefail
prefix=$(realpath -m "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh" "$prefix"
"$here/wine-prefix.sh" "$prefix"
exec timeout --kill-after=10 "${WINE_RUN_TIMEOUT:-900}" "$WINE" "$@"
