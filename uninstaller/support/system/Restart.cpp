#include "uninstaller/support/system/Restart.h"

#include "uninstaller/support/system/Privilege.h"

namespace {

ExitWindowsCall g_exitWindows = nullptr;

}  // namespace

void SetExitWindowsCall(ExitWindowsCall call) { g_exitWindows = call; }

bool RestartWindows() {
    EnablePrivilege(L"SeShutdownPrivilege", 1);
    const ExitWindowsCall exitWindows = g_exitWindows != nullptr ? g_exitWindows : ::ExitWindowsEx;
    return exitWindows(EWX_REBOOT, REMOVAL_RESTART_REASON) != FALSE;
}
