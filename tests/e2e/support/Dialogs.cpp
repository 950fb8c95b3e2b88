#include "tests/e2e/support/Dialogs.h"

#include "tests/e2e/support/Wait.h"
#include "tests/e2e/support/WindowQueries.h"

#include <algorithm>

namespace e2e {

std::optional<DialogSeen> FindDialog(DWORD process, int controlId, const std::vector<HWND>& except) {
    for (HWND window : TopLevelWindows(process, true)) {
        if (std::find(except.begin(), except.end(), window) != except.end()) continue;
        if (ClassName(window) != L"#32770") continue;
        HWND control = ::GetDlgItem(window, controlId);
        if (!control) continue;
        return DialogSeen{window, ::GetWindow(window, GW_OWNER), WindowText(window), WindowText(control)};
    }
    return std::nullopt;
}

std::optional<DialogSeen> WaitForDialog(DWORD process, int controlId, const std::vector<HWND>& except,
                                        DWORD timeoutMs) {
    std::optional<DialogSeen> seen;
    WaitUntil([&] { return (seen = FindDialog(process, controlId, except)).has_value(); }, timeoutMs);
    return seen;
}

bool PressButton(HWND dialog, int buttonId) {
    HWND button = ::GetDlgItem(dialog, buttonId);
    return button && ::PostMessageW(button, BM_CLICK, 0, 0);
}

}  // namespace e2e
