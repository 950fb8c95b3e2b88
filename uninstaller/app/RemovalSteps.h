// The removal steps in their fixed order, run by the silent road on the program's own
// thread now and by the removal worker behind the wizard's progress page later. Every
// step shows its own boxes (owned by `page`, none when silent) and logs.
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
