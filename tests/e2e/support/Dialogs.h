// The dialogs and message boxes a program shows: visible windows of the dialog class
// "#32770" in its process, told apart by one of their controls.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A message box's text is the static with id 65535.
inline constexpr int kMessageBoxTextId = 65535;

struct DialogSeen {
    HWND window = nullptr;
    HWND owner = nullptr;
    std::wstring caption;
    std::wstring text;  // of the control looked for
};

// The topmost visible dialog of `process` that has a control `controlId`, other than
// the windows in `except` (a program's main dialog may have such a control too).
std::optional<DialogSeen> FindDialog(DWORD process, int controlId, const std::vector<HWND>& except = {});
std::optional<DialogSeen> WaitForDialog(DWORD process, int controlId, const std::vector<HWND>& except = {},
                                        DWORD timeoutMs = 20000);
// Presses the button `buttonId` (IDOK, IDCANCEL, ...) as a click would.
bool PressButton(HWND dialog, int buttonId);

}  // namespace e2e
