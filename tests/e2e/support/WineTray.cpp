#include "tests/e2e/support/WineTray.h"

#include "tests/e2e/support/RemoteMemory.h"
#include "tests/e2e/support/WindowQueries.h"

#include <commctrl.h>

#include <algorithm>

namespace e2e {
namespace {

constexpr wchar_t kTrayTitle[] = L"Wine System Tray";
constexpr size_t kTipChars = 128;

// The tools of one tool-tip window whose window is a child of `tray`.
void CollectIcons(HWND tooltip, HWND tray, std::vector<TrayIcon>& icons) {
    const std::optional<LRESULT> count = SendBounded(tooltip, TTM_GETTOOLCOUNT, 0, 0);
    if (!count || *count <= 0) return;
    RemoteMemory remote(tooltip, sizeof(TTTOOLINFOW) + kTipChars * sizeof(wchar_t));
    if (!remote.valid()) return;
    for (LRESULT i = 0; i < *count; ++i) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        if (!remote.Write(&tool, sizeof(tool))) return;
        const std::optional<LRESULT> found = SendBounded(tooltip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), remote.At());
        if (!found || !*found || !remote.Read(&tool, sizeof(tool))) continue;
        HWND icon = tool.hwnd;
        if (::GetParent(icon) != tray) continue;
        tool.lpszText = reinterpret_cast<LPWSTR>(remote.At(sizeof(TTTOOLINFOW)));
        std::wstring tip(kTipChars, L'\0');
        if (!remote.Write(&tool, sizeof(tool)) || !remote.Write(tip.data(), tip.size() * sizeof(wchar_t), sizeof(tool)) ||
            !SendBounded(tooltip, TTM_GETTEXTW, kTipChars, remote.At()) ||
            !remote.Read(tip.data(), tip.size() * sizeof(wchar_t), sizeof(tool))) {
            continue;
        }
        tip.resize(std::wcslen(tip.c_str()));
        icons.push_back({icon, tip});
    }
}

int Left(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect.left;
}

}  // namespace

std::vector<TrayIcon> WineTrayIcons() {
    std::vector<TrayIcon> icons;
    HWND tray = ::FindWindowW(nullptr, kTrayTitle);
    if (!tray) return icons;
    // A tool tip is a top-level window of the tray's process, owned by the tray.
    for (HWND window : TopLevelWindows(ProcessOf(tray), false)) {
        if (ClassName(window) == TOOLTIPS_CLASSW) CollectIcons(window, tray, icons);
    }
    std::sort(icons.begin(), icons.end(), [](const TrayIcon& a, const TrayIcon& b) { return Left(a.window) < Left(b.window); });
    return icons;
}

std::optional<TrayIcon> FindTrayIcon(const std::wstring& tip) {
    std::optional<TrayIcon> last;
    for (TrayIcon& icon : WineTrayIcons()) {
        if (icon.tip == tip) last = std::move(icon);
    }
    return last;
}

bool ClickTrayIcon(const TrayIcon& icon, UINT down, UINT up) {
    RECT client{};
    if (!::GetClientRect(icon.window, &client)) return false;
    const LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
    const WPARAM button = down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON;
    return ::PostMessageW(icon.window, down, button, at) && ::PostMessageW(icon.window, up, 0, at);
}

HWND FindPopupMenu(DWORD process) { return FindVisibleWindow(process, L"#32768"); }

bool ChooseMenuItem(HWND menu, int position) {
    for (int i = 0; i <= position; ++i) {
        if (!::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0)) return false;
    }
    return ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
}

}  // namespace e2e
