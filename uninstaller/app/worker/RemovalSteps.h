// The removal steps in their fixed order, run by the removal worker behind the wizard's
// progress page (RemovalWorker.h), visible or silent. Every step shows its own boxes
// (owned by `page`, none when silent) and logs.
//   1. pre-checks: port monitors free, pre-start programs run, no Kovrel device in use
//      (a refusal: nothing has been removed)
//   2. the progress bar sized for the listed shortcuts and files
//   3. port monitors, components, status monitors, registry
//   4. firewall entries (their result does not count)
//   5. shortcuts, files, shared files, folders, the uninstall entry
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

enum class RemovalOutcome {
    Removed,
    Refused,  // a pre-check refused: nothing was removed
    Failed,   // a step failed after the removal had begun
};

RemovalOutcome RunRemovalSteps(HWND page, UninstallState* state);

// The exit code of a first stage whose removal ended with `outcome` and whose hand-over
// to the second stage did (or did not) start it.
int FirstStageExitCode(RemovalOutcome outcome, bool secondStageStarted);
