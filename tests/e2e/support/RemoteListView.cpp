#include "tests/e2e/support/RemoteListView.h"

#include "tests/e2e/support/RemoteMemory.h"

#include <commctrl.h>

#include <algorithm>

namespace e2e {
namespace {

// Room for the longest item text the tests read.
constexpr size_t kTextChars = 512;

// The item's centre in the list's client coordinates, as a mouse message carries it.
std::optional<LPARAM> ItemCentre(HWND list, int item) {
    const std::optional<RECT> rect = ListItemRect(list, item);
    if (!rect) return std::nullopt;
    return MAKELPARAM((rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2);
}

}  // namespace

int ListItemCount(HWND list) {
    const std::optional<LRESULT> count = SendBounded(list, LVM_GETITEMCOUNT, 0, 0);
    return count ? static_cast<int>(*count) : -1;
}

std::optional<std::wstring> ListItemText(HWND list, int item) {
    RemoteMemory remote(list, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
    if (!remote.valid()) return std::nullopt;
    LVITEMW request{};
    request.iSubItem = 0;
    request.cchTextMax = kTextChars;
    request.pszText = reinterpret_cast<LPWSTR>(remote.At(sizeof(LVITEMW)));
    if (!remote.Write(&request, sizeof(request))) return std::nullopt;
    const std::optional<LRESULT> length = SendBounded(list, LVM_GETITEMTEXTW, item, remote.At());
    if (!length) return std::nullopt;
    std::wstring text(kTextChars, L'\0');
    if (!remote.Read(text.data(), kTextChars * sizeof(wchar_t), sizeof(LVITEMW))) return std::nullopt;
    text.resize(std::min<size_t>(static_cast<size_t>(*length), kTextChars - 1));
    return text;
}

std::optional<std::vector<std::wstring>> ListItemTexts(HWND list) {
    const int count = ListItemCount(list);
    if (count < 0) return std::nullopt;
    std::vector<std::wstring> texts;
    for (int i = 0; i < count; ++i) {
        std::optional<std::wstring> text = ListItemText(list, i);
        if (!text) return std::nullopt;
        texts.push_back(std::move(*text));
    }
    return texts;
}

std::optional<RECT> ListItemRect(HWND list, int item) {
    RemoteMemory remote(list, sizeof(RECT));
    RECT rect{};
    rect.left = LVIR_BOUNDS;
    if (!remote.Write(&rect, sizeof(rect))) return std::nullopt;
    const std::optional<LRESULT> ok = SendBounded(list, LVM_GETITEMRECT, item, remote.At());
    if (!ok || !*ok || !remote.Read(&rect, sizeof(rect))) return std::nullopt;
    return rect;
}

int SelectedListItem(HWND list) {
    const std::optional<LRESULT> item = SendBounded(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    return item ? static_cast<int>(*item) : -1;
}

bool ClickListItem(HWND list, int item) {
    const std::optional<LPARAM> at = ItemCentre(list, item);
    return at && ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, *at) && ::PostMessageW(list, WM_LBUTTONUP, 0, *at);
}

bool DoubleClickListItem(HWND list, int item) {
    const std::optional<LPARAM> at = ItemCentre(list, item);
    return at && ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, *at) && ::PostMessageW(list, WM_LBUTTONUP, 0, *at) &&
           ::PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, *at) && ::PostMessageW(list, WM_LBUTTONUP, 0, *at);
}

}  // namespace e2e
