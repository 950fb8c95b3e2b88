// Reading a toolbar of another process: its buttons in order and their state.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

namespace e2e {

struct ToolbarButton {
    int command = 0;
    bool separator = false;
    bool enabled = false;
};

std::optional<std::vector<ToolbarButton>> ToolbarButtons(HWND toolbar);
// Whether the button `command` is enabled; false also when there is none.
bool ToolbarButtonEnabled(HWND toolbar, int command);
// The size of one button in pixels.
std::optional<SIZE> ToolbarButtonSize(HWND toolbar);
// Posts a left button's down and up at the centre of the button `command`, as a mouse
// click would; the toolbar then sends its parent the command. False when there is no
// such button.
bool ClickToolbarButton(HWND toolbar, int command);

}  // namespace e2e
