// Restarting Windows at the end of a removal that needs it.
#pragma once

#include <windows.h>

// The reason the system's shutdown records give for our restart: a planned one, for the
// installation (here the removal) of an application. Without a reason Windows records
// an unplanned shutdown, as after a crash.
constexpr DWORD REMOVAL_RESTART_REASON =
    SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION | SHTDN_REASON_FLAG_PLANNED;

// Enables the shutdown privilege and asks Windows to restart, with the reason above. The
// restart goes on after the call returns (another program may still stop it). False,
// with the last error set, when Windows refused to begin it.
bool RestartWindows();

// The call that asks for the restart; tests put a fake in its place, null puts
// ExitWindowsEx back.
using ExitWindowsCall = BOOL(WINAPI*)(UINT flags, DWORD reason);
void SetExitWindowsCall(ExitWindowsCall call);
