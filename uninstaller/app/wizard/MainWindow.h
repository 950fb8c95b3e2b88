// The main window: a minimised captioned window that stands for the program in the
// taskbar, asks for the user's confirmation, owns the wizard frame, and hands over to
// the second stage when it is destroyed after the removal.
//
// Closing it (its system menu, the taskbar) is ignored while the removal runs; before
// the removal it counts as declining, and afterwards it ends the wizard as Finish does,
// with the restart chosen on the finish page.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

// The class under the state's className: the program icon, the arrow cursor, a white
// background. 0 when it cannot be registered.
ATOM RegisterMainWindowClass(const UninstallState* state);

// The minimised window titled "ZV UnInstaller"; it shows itself unless the run is
// silent and then asks for confirmation and opens the wizard. Null when it cannot be
// made.
HWND CreateMainWindow(UninstallState* state);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Icons and title, and, unless silent, the confirmation [MESSAGE] CHECK_00. 1 go on,
// 0 declined.
int InitMainWindow(HWND window, UninstallState* state);

// Deletes the wizard's fonts and, unless the run was cancelled or removed nothing or the
// session's end has dealt with what is left (OnSessionEnding), starts the second stage.
void OnMainWindowDestroy(HWND window, UninstallState* state);

// Windows ends the session (WM_ENDSESSION with wParam TRUE to the main window or the
// frame, both top-level). The process may end as soon as the answer returns, so after a
// removal that would hand over, what the second stage removes is dealt with now
// (SecondStageAtRestart.h) and the hand-over does not follow. Once a run, in whichever
// window is told first; nothing before or during the removal, or after a cancel.
void OnSessionEnding(UninstallState* state);

// How the second stage is started: RelaunchFromTemp. Tests that run the wizard inside
// their own process replace it, since the hand-over copies and starts the running
// program. Null: RelaunchFromTemp.
using SecondStageStarter = bool (*)(HWND mainWindow, UninstallState* state);
void SetSecondStageStarter(SecondStageStarter starter);
