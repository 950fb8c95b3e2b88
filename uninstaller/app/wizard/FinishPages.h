// The two last pages of the wizard: the plain finish page, and the one that offers to
// restart Windows when a restart is due. Next carries the finish text, Cancel is
// disabled, and Next ends the wizard.
#pragma once

#include <windows.h>

INT_PTR CALLBACK FinishPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RebootPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
