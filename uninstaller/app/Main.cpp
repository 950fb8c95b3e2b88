// The uninstaller's entry point: start-up and its checks, then the removal and the
// hand-over to the second stage. The exit codes are in ExitCodes.h.
#include "uninstaller/app/ExitCodes.h"
#include "uninstaller/app/ListValidation.h"
#include "uninstaller/app/RemovalSteps.h"
#include "uninstaller/app/RunBoxes.h"
#include "uninstaller/app/SecondStage.h"
#include "uninstaller/app/Startup.h"
#include "uninstaller/app/StartupChecks.h"
#include "uninstaller/support/Log.h"

#include <commctrl.h>
#include <windows.h>

namespace {

// The one state block of the process, zero-filled before anything else.
UninstallState g_state;

// The removal without any window: every box is a log line, and the run ends with its code.
int RunSilently(UninstallState* state) {
    const RemovalOutcome outcome = RunRemovalSteps(nullptr, state);
    const bool started = outcome == RemovalOutcome::Removed && RelaunchFromTemp(nullptr, state);
    return FirstStageExitCode(outcome, started);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    ::InitCommonControls();
    g_state = {};
    g_state.instance = instance;

    const int started = InitUninstaller(&g_state, commandLine);
    if (started < 0) return ExitUninstaller(&g_state, EXIT_REFUSED);
    if (started > 0) return ExitUninstaller(&g_state, EXIT_SECOND_STAGE);

    // The INI files are checked whole before any of their values is used (the class name
    // of the single-instance mutex among them) and before anything is removed.
    ListProblem problem;
    if (!ValidateRemovalLists(&g_state, &problem)) {
        ReportRefusedRun(&g_state, problem);
        return ExitUninstaller(&g_state, EXIT_REFUSED);
    }
    if (!CheckUserPrivilege(&g_state) || !CheckSingleInstance(&g_state) || CheckRunningApplications(&g_state) != 1)
        return ExitUninstaller(&g_state, EXIT_REFUSED);
    if (!IsSilentRun(&g_state)) {
        // The wizard that asks and shows the progress is not part of this program yet; an
        // interactive start removes nothing rather than remove without asking.
        ShowRunPlainBox(&g_state, L"This uninstaller runs only with the switch -s.", L"Uninstall",
                        MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
        return ExitUninstaller(&g_state, EXIT_REFUSED);
    }
    return ExitUninstaller(&g_state, RunSilently(&g_state));
}
