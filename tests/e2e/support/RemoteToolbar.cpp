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

std::optional<SIZE> ToolbarButtonSize(HWND toolbar) {
    const std::optional<LRESULT> size = SendBounded(toolbar, TB_GETBUTTONSIZE, 0, 0);
    if (!size) return std::nullopt;
    return SIZE{LOWORD(*size), HIWORD(*size)};
}

}  // namespace e2e
