#include "uninstaller/app/wizard/WizardRun.h"

#include "uninstaller/app/startup/ExitCodes.h"

namespace {

WizardRun g_run = {};

}  // namespace

WizardRun& CurrentWizardRun() { return g_run; }

void ResetWizardRun() { g_run = {}; }

int WizardExitCode(const WizardRun& run) {
    if (run.declined) return EXIT_DECLINED;
    switch (run.phase) {
    case RemovalPhase::NotStarted: return EXIT_REFUSED;
    case RemovalPhase::Running: return EXIT_FAILED;
    case RemovalPhase::Failed: return FirstStageExitCode(run.outcome, false);
    case RemovalPhase::Done: break;
    }
    const int code = FirstStageExitCode(RemovalOutcome::Removed, run.secondStageStarted || run.leftToRestart);
    return code == EXIT_REMOVED && run.restartLater ? EXIT_RESTART_DUE : code;
}
