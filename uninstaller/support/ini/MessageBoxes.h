// The uninstaller's message boxes: texts from its INI files, a box centred on its
// owner, the system's own error texts, and the small window helpers that go with them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>

// 1 when the language table asks for right-to-left layout; set once at start-up.
// Every box then reads right to left (MB_RTLREADING).
extern int rtlMode;

// Caption from `captionKey` (default "Error Message"), text from `textKey` (default
// "Error!") with its escapes resolved and its one "%s" filled with the argument.
// MB_SETFOREGROUND is always added. Returns the button id.
int ShowIniMessageBox(HWND owner, const wchar_t* iniPath, const wchar_t* section, const wchar_t* textKey,
                      const wchar_t* captionKey, UINT style, const wchar_t* argument, int centred);

// Shows a box that is centred on its owner when it activates. One centred box at a
// time per process: the hook and the owner are remembered process-wide.
int CenteredMessageBox(HINSTANCE instance, HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);
LRESULT CALLBACK MessageBoxCbtHookProc(int code, WPARAM wParam, LPARAM lParam);

// Moves `window` to the centre of `owner` (or of its monitor when there is no
// visible owner), kept inside that monitor; size, z-order and activation stay.
void CenterWindowOnOwner(HWND window, HWND owner);

// Top-left corner for a window centred on `owner` and clamped to `area`; a window
// larger than the area ends at the area's right and bottom edges.
POINT CenteredWindowPosition(const RECT& window, const RECT& owner, const RECT& area);

// The system's text for a Win32 error code in a box over the owner (not centred,
// no MB_SETFOREGROUND). Returns the button id.
int ShowSystemErrorBox(HWND owner, DWORD errorCode, const wchar_t* caption, UINT style);

// Writes into `output` (capacity in characters) the path shortened until its width,
// as `measure` gives it, is below `width`: first "D:\...\rest" with whole trailing
// folders, then the path's head followed by "...".
using TextMeasure = std::function<int(const wchar_t* text, int length)>;
void FitPathText(const wchar_t* path, wchar_t* output, size_t capacity, int width, const TextMeasure& measure);

// FitPathText measured in the control's client width with `font`.
void FitPathToControl(HWND dialog, int controlId, const wchar_t* path, wchar_t* output, size_t capacity,
                      HFONT font);

// Brings the window to the front also when another thread owns the foreground.
// Returns the result of the switch, or 1 without action before Windows 2000.
int ForceForegroundWindow(HWND window, int osKind);

// Every box of this unit is shown through this function; tests replace it to read
// what would be shown. Pass nullptr to restore the system's message box.
using MessageBoxFunction = std::function<int(HINSTANCE instance, HWND owner, const wchar_t* text,
                                             const wchar_t* caption, UINT style)>;
void SetMessageBoxFunction(MessageBoxFunction function);

// The hook that waits for the current centred box to activate, or nullptr.
HHOOK PendingMessageBoxHook();
