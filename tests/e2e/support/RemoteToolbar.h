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
// The size of one button in pixels.
std::optional<SIZE> ToolbarButtonSize(HWND toolbar);

}  // namespace e2e
