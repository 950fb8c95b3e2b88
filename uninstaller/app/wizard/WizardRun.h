// How one run of the wizard ended, told by its windows as it goes, and the process exit
// code that follows from it (ExitCodes.h). One run per process; tests start a new one.
#pragma once

#include "uninstaller/app/worker/RemovalSteps.h"

enum class RemovalPhase {
    NotStarted,  // the removal worker has not been started
    Running,     // the worker runs: the wizard cannot be closed
    Done,        // the worker removed the product
    Failed,      // the worker refused or failed, or could not be started
};

struct WizardRun {
    RemovalPhase phase;
    RemovalOutcome outcome;   // when the phase is Done or Failed
    bool declined;            // the user declined, or closed the wizard before the removal
    bool secondStageStarted;  // the hand-over to the second stage started it
    bool sessionEnded;        // Windows ended the session after the removal: no hand-over follows
    bool leftToRestart;       // ... and what the second stage removes went or was left to the restart
    bool restartLater;        // the user chose to restart later although a restart is due
};

WizardRun& CurrentWizardRun();
void ResetWizardRun();

// 3 declined; 4 nothing removed (refused, or the wizard could not be made); 5 failed
// part-way, or neither the second stage started nor the session's end left its work to
// the restart; 2 removed with a restart left to the user; else 0.
int WizardExitCode(const WizardRun& run);
