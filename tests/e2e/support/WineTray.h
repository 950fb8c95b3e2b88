// The notification area as Wine shows it without a desktop tray of the host: one
// "Wine System Tray" window with a child window per icon, each with a tool tip that
// holds the icon's tip text. A click posted to an icon's window reaches the program
// through its callback message, as a click on Windows' tray would.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct TrayIcon {
    HWND window = nullptr;  // in the tray's process
    std::wstring tip;
};

// Every icon, left to right; empty when there is no such tray.
std::vector<TrayIcon> WineTrayIcons();
// The icon with this tip that came last (the right-most: an icon of an ended program
// may stay behind until it is clicked).
std::optional<TrayIcon> FindTrayIcon(const std::wstring& tip);
// Posts a button's down and up at the icon's centre (WM_RBUTTONDOWN/UP or WM_LBUTTONDOWN/UP).
bool ClickTrayIcon(const TrayIcon& icon, UINT down, UINT up);

// A popup menu that `process` tracks (window class "#32768"), null when none shows.
HWND FindPopupMenu(DWORD process);
// Chooses the menu's `position`-th item (0 first) with the keyboard, as a user who
// presses Down and Enter; as for the keyboard, separators and disabled items do not count.
bool ChooseMenuItem(HWND menu, int position);

}  // namespace e2e
