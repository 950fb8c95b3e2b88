#include "uninstaller/app/RemovalSteps.h"

#include "uninstaller/app/ExitCodes.h"
#include "uninstaller/app/FileRemoval.h"
#include "uninstaller/app/FirewallEntries.h"
#include "uninstaller/app/RegistryRemoval.h"

RemovalOutcome RunRemovalSteps(HWND page, UninstallState* state) {
    // The pre-checks (port monitors, pre-start programs, the Kovrel device) belong here and
    // refuse with Refused; the port monitors and components run before the registry pass.
    // They come with the removal worker.
    if (!RemoveRegistryEntries(page, state)) return RemovalOutcome::Failed;
    RemoveFirewallEntries(page, state);
    if (!RunFileRemovalSteps(page, state)) return RemovalOutcome::Failed;
    return RemovalOutcome::Removed;
}

int FirstStageExitCode(RemovalOutcome outcome, bool secondStageStarted) {
    switch (outcome) {
    case RemovalOutcome::Removed: return secondStageStarted ? EXIT_REMOVED : EXIT_FAILED;
    case RemovalOutcome::Refused: return EXIT_REFUSED;
    case RemovalOutcome::Failed: return EXIT_FAILED;
    }
    return EXIT_FAILED;
}
