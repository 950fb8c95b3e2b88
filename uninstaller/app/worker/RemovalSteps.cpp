#include "uninstaller/app/worker/RemovalSteps.h"

#include "uninstaller/app/files/FileRemoval.h"
#include "uninstaller/app/firewall/FirewallEntries.h"
#include "uninstaller/app/startup/ExitCodes.h"
#include "uninstaller/app/startup/PreChecks.h"
#include "uninstaller/app/wizard/ProgressRange.h"
#include "uninstaller/app/worker/ComponentRemoval.h"

RemovalOutcome RunRemovalSteps(HWND page, UninstallState* state) {
    if (!RunPreChecks(page, state)) return RemovalOutcome::Refused;
    PrepareProgress(page, state);
    if (!RunComponentRemoval(page, state)) return RemovalOutcome::Failed;
    RemoveFirewallEntries(page, state);
    return RunFileRemovalSteps(page, state) ? RemovalOutcome::Removed : RemovalOutcome::Failed;
}

int FirstStageExitCode(RemovalOutcome outcome, bool secondStageStarted) {
    switch (outcome) {
    case RemovalOutcome::Removed: return secondStageStarted ? EXIT_REMOVED : EXIT_FAILED;
    case RemovalOutcome::Refused: return EXIT_REFUSED;
    case RemovalOutcome::Failed: return EXIT_FAILED;
    }
    return EXIT_FAILED;
}
