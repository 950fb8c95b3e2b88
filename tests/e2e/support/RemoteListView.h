// Reading a list view of another process, and clicking its items as a mouse would.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

int ListItemCount(HWND list);
std::optional<std::wstring> ListItemText(HWND list, int item);
// Every item's text in item order; nullopt when one cannot be read.
std::optional<std::vector<std::wstring>> ListItemTexts(HWND list);
std::optional<RECT> ListItemRect(HWND list, int item);
// The first selected item, -1 for none.
int SelectedListItem(HWND list);
// Posts a left button's down and up at the item's centre, which selects it.
bool ClickListItem(HWND list, int item);
// Posts a left button's down, up, double click and up at the item's centre: the list
// view turns them into NM_DBLCLK for its parent as it would for a real mouse.
bool DoubleClickListItem(HWND list, int item);

}  // namespace e2e
