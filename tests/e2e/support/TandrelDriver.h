// What the tests, the run command's screenshots and the window benchmark do with
// Tandrel's own windows: find the main dialog, wait for its first filled list, open
// the About box, quit through the tray icon's menu, find its message boxes and its
// progress window, double-click a row, and see whether a row is drawn as connected.
#pragma once

#include "app/res/resource.h"
#include "tests/e2e/support/Dialogs.h"
#include "tests/e2e/support/Wait.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e::tandrel {

// The property on the main dialog and the tip of the tray icon.
inline constexpr wchar_t kName[] = L"Tandrel";
// The toolbar's control id (the class library's id for a frame's first toolbar).
inline constexpr int kToolbarId = 0xE800;

// The main dialog of `process` once it carries the property; null when it never does.
HWND WaitForMainWindow(DWORD process, DWORD timeoutMs = kDefaultWaitMs);
// The list's item texts once the first search has filled it: the list is enabled
// again and holds a row. Nullopt when that does not happen within the bound.
std::optional<std::vector<std::wstring>> WaitForFilledList(HWND main, DWORD timeoutMs = kDefaultWaitMs);
// Chooses About in the system menu and waits for the box (the dialog with the
// version static); its OK button closes it.
std::optional<DialogSeen> OpenAbout(HWND main, DWORD timeoutMs = kDefaultWaitMs);
// Right-clicks Tandrel's tray icon and chooses Quit in its menu.
bool QuitThroughTray(DWORD process, DWORD timeoutMs = kDefaultWaitMs);

// A message box of the program: a dialog of `process` with a box's text static and the
// application's title (the program's base name, `title`) as caption. Its text is the
// box's text.
std::optional<DialogSeen> FindMessageBox(DWORD process, const std::wstring& title);
std::optional<DialogSeen> WaitForMessageBox(DWORD process, const std::wstring& title,
                                            DWORD timeoutMs = kDefaultWaitMs);
// The progress window of `process` (the dialog with the animation), null when none shows.
HWND FindProgress(DWORD process);
// Its phase text: the static without an id.
std::wstring ProgressText(HWND progress);
// Scrolls row `row` of the device list into view and double-clicks it as a mouse would.
bool DoubleClickRow(HWND main, int row);
// Double-clicks row `row` and waits for the message box it opens (caption `title`),
// double-clicking again while none shows and the main dialog takes input: the program
// ignores a double-click while a command of its own is under way, which the list does
// not tell (its first rows show before the search at start has ended). Nullopt when no
// box shows within the bound.
std::optional<DialogSeen> DoubleClickRowForBox(HWND main, int row, const std::wstring& title,
                                               DWORD timeoutMs = kDefaultWaitMs);
// The screen shows row `row` of the device list in the connected device's tint.
bool RowShowsConnected(HWND main, int row);
// The screen shows bitmap `bitmapId` of the program file `program` at the top-left
// corner of control `id` of `dialog`, its RGB(230,230,230) pixels left out as the
// program draws them transparent.
bool ShowsProgramBitmap(HWND dialog, int id, const std::wstring& program, UINT bitmapId);

}  // namespace e2e::tandrel
