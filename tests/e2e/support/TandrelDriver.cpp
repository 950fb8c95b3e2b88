#include "tests/e2e/support/TandrelDriver.h"

#include "tests/e2e/support/RemoteListView.h"
#include "tests/e2e/support/WindowQueries.h"
#include "tests/e2e/support/WineTray.h"

namespace e2e::tandrel {

HWND WaitForMainWindow(DWORD process, DWORD timeoutMs) {
    HWND main = nullptr;
    WaitUntil([&] { return (main = FindWindowWithProperty(kName, process)) != nullptr; }, timeoutMs);
    return main;
}

std::optional<std::vector<std::wstring>> WaitForFilledList(HWND main, DWORD timeoutMs) {
    HWND list = ::GetDlgItem(main, IDC_MAIN_DEVICE_LIST);
    std::optional<std::vector<std::wstring>> rows;
    // A search disables the list until its result has been filled in.
    WaitUntil([&] { return list && ::IsWindowEnabled(list) && ListItemCount(list) > 0 && (rows = ListItemTexts(list)); },
              timeoutMs);
    return rows;
}

std::optional<DialogSeen> OpenAbout(HWND main, DWORD timeoutMs) {
    if (!::PostMessageW(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0)) return std::nullopt;
    return WaitForDialog(ProcessOf(main), IDC_ABOUT_VERSION, {main}, timeoutMs);
}

bool QuitThroughTray(DWORD process, DWORD timeoutMs) {
    std::optional<TrayIcon> icon;
    if (!WaitUntil([&] { return (icon = FindTrayIcon(kName)).has_value(); }, timeoutMs)) return false;
    if (!ClickTrayIcon(*icon, WM_RBUTTONDOWN, WM_RBUTTONUP)) return false;
    HWND menu = nullptr;
    if (!WaitUntil([&] { return (menu = FindPopupMenu(process)) != nullptr; }, timeoutMs)) return false;
    // The menu's one item is Quit.
    return ChooseMenuItem(menu, 0);
}

}  // namespace e2e::tandrel
