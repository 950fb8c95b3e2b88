// The message boxes of the main window and its dialogs: a text of the program's string
// table, the program's name as caption, through the process's MessageBoxApi (so tests
// answer them without a window).
#pragma once

#include <windows.h>

// As MessageBox: `type` the MB_ flags, the answer IDOK, IDCANCEL and so on.
int ShowAppMessageBox(HWND owner, UINT textId, UINT type);
