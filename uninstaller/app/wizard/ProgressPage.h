// The first page of the wizard: it starts the removal worker the moment it is shown and
// follows it with a label and a progress bar. Back, Next and Cancel stay disabled while
// the worker runs; when it ends the page moves on to a finish page (or, after a
// failure, closes the wizard without a second stage).
#pragma once

#include <windows.h>

INT_PTR CALLBACK ProgressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
