// The windows of another process, found and driven as a user would: its message boxes,
// its wizard frame and pages, their texts and buttons.
#pragma once

#include <windows.h>

#include <string>

// A visible top-level dialog of the process holding a control of that id; null when none.
HWND FindDialogWith(DWORD processId, int controlId);
// A visible message box of the process (a dialog whose text is the static 0xFFFF).
HWND FindMessageBox(DWORD processId);
// The child dialog of the frame that holds the control.
HWND FindPage(HWND frame, int controlId);

// The text of a window of any process.
std::wstring TextOf(HWND window);
std::wstring ControlText(HWND dialog, int controlId);
bool IsControlEnabled(HWND dialog, int controlId);
bool IsButtonChecked(HWND dialog, int controlId);

// Presses the dialog's button as a click would.
void Click(HWND dialog, int controlId);

// Waits for a message box of the process, returns its text and presses `button`; empty
// when none came.
std::wstring AnswerMessageBox(DWORD processId, int button);
