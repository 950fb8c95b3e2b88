// Windows must not end the session while the removal worker runs: it would stop in the
// middle of a step (a service or driver half-removed) and no second stage would follow.
// While it runs, the wizard's top-level windows (the main window and the frame) answer
// WM_QUERYENDSESSION with FALSE, and each gives the user the reason; the reasons go when
// the worker ends. Before the removal a session end declines it; after it, the second
// stage's work is left to the restart (OnSessionEnding, MainWindow.h).
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

// The system's calls, looked up by name (Windows before Vista lacks them). Tests put a
// recording world in their place.
struct SessionEndBlockApi {
    BOOL (*createReason)(HWND window, const wchar_t* reason);
    BOOL (*destroyReason)(HWND window);
};
// Null: the system's calls.
void SetSessionEndBlockApi(const SessionEndBlockApi* api);

// Whether a session end must be refused now: the removal worker runs.
bool SessionEndRefused();

// Gives the frame and its owner, the main window, the reason: [BIT_LABEL]
// UNINSTALL_CONTENTS of the UiIni when it fits a reason's length, else a fixed text in
// the user's language.
void BlockSessionEnd(const UninstallState* state);
void AllowSessionEnd(const UninstallState* state);
