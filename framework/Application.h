// What a dialog application sets up before its first window.
#pragma once

#include <windows.h>

namespace framework {

// Registers the common-control classes the windows use: the Windows 95 set (list view,
// toolbar, tool tips, animation, property sheets...), the IP address control and the
// extended combo box. Some systems register the last two without being asked; Windows
// does not, so they are always asked for. False when the system refuses.
bool InitCommonControlClasses();

// Registers a copy of the system dialog class "#32770" under `name`, for dialog
// templates that name it (so other programs can find the window by its class). False
// when the system refuses, for instance when the name is taken already.
bool RegisterDialogClass(const wchar_t* name, HINSTANCE module = nullptr);

// Asks Windows to start the program again after it was ended by an update, a restart
// or a failure, with the same (empty) command line. Reports nothing: the program runs
// the same without it.
void RegisterForRestart();

}  // namespace framework
