// The uninstaller's entry point: start-up and its checks, then the main window with the
// wizard that removes the product (unseen with "-s") and hands over to the second stage.
// The exit codes are in ExitCodes.h.
#include "uninstaller/app/startup/ExitCodes.h"
#include "uninstaller/app/startup/Startup.h"
#include "uninstaller/app/startup/StartupChecks.h"
#include "uninstaller/app/validation/ListValidation.h"
#include "uninstaller/app/wizard/MainWindow.h"
#include "uninstaller/app/wizard/MessageLoop.h"
#include "uninstaller/app/wizard/WizardRun.h"

#include <commctrl.h>
#include <windows.h>

namespace {

// The one state block of the process, zero-filled before anything else.
UninstallState g_state;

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
    if (RegisterMainWindowClass(&g_state) == 0 || CreateMainWindow(&g_state) == nullptr)
        return ExitUninstaller(&g_state, EXIT_REFUSED);
    RunMessageLoop(&g_state);
    return ExitUninstaller(&g_state, WizardExitCode(CurrentWizardRun()));
}
