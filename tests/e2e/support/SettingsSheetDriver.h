// Tandrel's settings sheet from outside: opening it with the toolbar's button, showing
// one of its tabs and finding that tab's page, and reading the easy-connection page's
// network box with its pictures.
#pragma once

#include "tests/e2e/support/Wait.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e::tandrel {

// The visible settings sheet owned by `main` (a dialog with a tab control); null when
// none shows.
HWND FindSettingsSheet(HWND main);
// Clicks the toolbar's settings button (303) as a mouse would and waits for the sheet,
// clicking again while none shows: the program ignores the button while a command of
// its own is under way, which the list does not tell (its first rows show before the
// search at start has ended). Null when no sheet shows within the bound.
HWND OpenSettingsFromToolbar(HWND main, DWORD timeoutMs = kDefaultWaitMs);
// Shows the sheet's tab `index` and returns its page: the visible child dialog that holds
// control `controlId`. Null when it does not show within the bound.
HWND ShowSettingsPage(HWND sheet, int index, int controlId, DWORD timeoutMs = kDefaultWaitMs);

struct ComboItem {
    std::wstring text;
    int image = -1;
    bool operator==(const ComboItem&) const = default;
};
// The items of a combo box with pictures (ComboBoxEx) in another process.
std::optional<std::vector<ComboItem>> ComboExItems(HWND combo);

}  // namespace e2e::tandrel
