#!/usr/bin/env bash
# Runs the uninstaller's end-to-end phases in their own prefix:
#   run-e2e.sh TOOLS-FOLDER PREFIX TEST-PROGRAM
# The removal, then a restart of the prefix (its wineserver stopped; the next program
# starts a new session, and Wine carries out the deletions left to the next start), then
# the checks after the restart, then the hand-over that cannot start and a list that is
# refused.
set -euo pipefail
tools=$1
prefix=$2
program=$3
source "$tools/wine-env.sh" "$prefix"
run() { "$tools/wine-run.sh" "$prefix" "$program" "$@"; }
# The prefix's server is ours alone; it goes when the phases end, passed or not.
trap '"$WINESERVER" -k </dev/null >/dev/null 2>&1 || true' EXIT

run --gtest_filter='SilentRun.*'
"$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
"$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
run --gtest_filter='AfterRestart.*'
run --gtest_filter='FailedHandOver.*:Refusal.*'
