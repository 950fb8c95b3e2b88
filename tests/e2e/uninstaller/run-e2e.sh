#!/usr/bin/env bash
# Runs end-to-end phases of the uninstaller in their own prefix, one after the other:
#   run-e2e.sh TOOLS-FOLDER PREFIX TEST-PROGRAM PHASE...
# A phase is a GoogleTest filter, or "restart": the prefix's wineserver is stopped, so
# the next program starts a new session and Wine carries out the deletions left to the
# next start.
set -euo pipefail
tools=$1
prefix=$2
program=$3
shift 3
source "$tools/wine-env.sh" "$prefix"
# The prefix's server is ours alone; it goes when the phases end, passed or not.
trap '"$WINESERVER" -k </dev/null >/dev/null 2>&1 || true' EXIT

for phase in "$@"; do
    if [ "$phase" = restart ]; then
        "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
        "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
    else
        "$tools/wine-run.sh" "$prefix" "$program" --gtest_filter="$phase"
    fi
done
