#include "tests/e2e/support/RemoteToolbar.h"

#include "tests/e2e/support/RemoteMemory.h"

#include <commctrl.h>

namespace e2e {

std::optional<std::vector<ToolbarButton>> ToolbarButtons(HWND toolbar) {
    const std::optional<LRESULT> count = SendBounded(toolbar, TB_BUTTONCOUNT, 0, 0);
    if (!count) return std::nullopt;
    RemoteMemory remote(toolbar, sizeof(TBBUTTON));
    if (!remote.valid()) return std::nullopt;
    std::vector<ToolbarButton> buttons;
    for (LRESULT i = 0; i < *count; ++i) {
        const std::optional<LRESULT> ok = SendBounded(toolbar, TB_GETBUTTON, static_cast<WPARAM>(i), remote.At());
        TBBUTTON button{};
        if (!ok || !*ok || !remote.Read(&button, sizeof(button))) return std::nullopt;
        buttons.push_back({button.idCommand, (button.fsStyle & BTNS_SEP) != 0,
                           (button.fsState & TBSTATE_ENABLED) != 0});
    }
    return buttons;
}

bool ToolbarButtonEnabled(HWND toolbar, int command) {
    const std::optional<std::vector<ToolbarButton>> buttons = ToolbarButtons(toolbar);
    if (!buttons) return false;
    for (const ToolbarButton& b : *buttons) {
        if (b.command == command && !b.separator) return b.enabled;
    }
    return false;
}

std::optional<SIZE> ToolbarButtonSize(HWND toolbar) {
    const std::optional<LRESULT> size = SendBounded(toolbar, TB_GETBUTTONSIZE, 0, 0);
    if (!size) return std::nullopt;
    return SIZE{LOWORD(*size), HIWORD(*size)};
}

bool ClickToolbarButton(HWND toolbar, int command) {
    RemoteMemory remote(toolbar, sizeof(RECT));
    RECT rect{};
    const std::optional<LRESULT> found = SendBounded(toolbar, TB_GETRECT, static_cast<WPARAM>(command), remote.At());
    if (!remote.valid() || !found || !*found || !remote.Read(&rect, sizeof(rect))) return false;
    POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    const LPARAM at = MAKELPARAM(centre.x, centre.y);
    // The button takes the mouse while it is down and follows where the pointer really
    // is: a pointer elsewhere would make the press a press outside the button.
    POINT screen = centre;
    ::ClientToScreen(toolbar, &screen);
    ::SetCursorPos(screen.x, screen.y);
    return ::PostMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at) && ::PostMessageW(toolbar, WM_LBUTTONUP, 0, at);
}

}  // namespace e2e
