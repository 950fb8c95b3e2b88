// Finding and reading the windows of another process. Texts come through WM_GETTEXT,
// which Windows copies between processes itself.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

// The process's top-level windows, from the top of the z-order down.
std::vector<HWND> TopLevelWindows(DWORD process, bool visibleOnly);
// The first top-level window that carries a non-null property `name` (of `process`,
// when it is not 0); null when there is none.
HWND FindWindowWithProperty(const wchar_t* name, DWORD process = 0);
// The topmost visible top-level window of `process` in the window class `className`,
// other than `except`; null when there is none.
HWND FindVisibleWindow(DWORD process, const wchar_t* className, HWND except = nullptr);

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
std::wstring ControlText(HWND dialog, int id);
// The first child (at any depth) in the window class `className`.
HWND FindChild(HWND parent, const wchar_t* className);
DWORD ProcessOf(HWND window);

}  // namespace e2e
