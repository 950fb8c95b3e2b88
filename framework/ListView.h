// A list-view control (report view).
#pragma once

#include "framework/Window.h"

#include <commctrl.h>

#include <iterator>
#include <string>
#include <string_view>

namespace framework {

class ListView : public Window {
public:
    using Window::Window;

    void SetExtendedStyle(DWORD mask, DWORD style) const {
        Send(LVM_SETEXTENDEDLISTVIEWSTYLE, mask, static_cast<LPARAM>(style));
    }
    int InsertColumn(int index, std::wstring_view text, int width) const {
        std::wstring copy(text);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = copy.data();
        column.cx = width;
        return static_cast<int>(Send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
    }
    bool SetColumnWidth(int index, int width) const {
        return Send(LVM_SETCOLUMNWIDTH, index, MAKELPARAM(width, 0)) != FALSE;
    }
    int ColumnWidth(int index) const { return static_cast<int>(Send(LVM_GETCOLUMNWIDTH, index)); }
    // The new item's index, or -1.
    int InsertItem(int index, std::wstring_view text, int image) const {
        std::wstring copy(text);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = index;
        item.pszText = copy.data();
        item.iImage = image;
        return static_cast<int>(Send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    bool DeleteAllItems() const { return Send(LVM_DELETEALLITEMS) != FALSE; }
    int ItemCount() const { return static_cast<int>(Send(LVM_GETITEMCOUNT)); }
    bool GetItem(LVITEMW& item) const { return Send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != FALSE; }
    std::wstring ItemText(int index) const {
        wchar_t buffer[260] = {};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = buffer;
        item.cchTextMax = static_cast<int>(std::size(buffer));
        Send(LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    bool SetItemState(int index, UINT state, UINT mask) const {
        LVITEMW item{};
        item.state = state;
        item.stateMask = mask;
        return Send(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) != FALSE;
    }
    // The next item after `start` (-1: from the first) with the LVNI_ flags; -1 when none.
    int NextItem(int start, UINT flags) const {
        return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(flags, 0)));
    }
    int FirstSelected() const { return NextItem(-1, LVNI_SELECTED); }
    // The item under a point in client coordinates, or -1.
    int HitTest(POINT client) const {
        LVHITTESTINFO info{};
        info.pt = client;
        return static_cast<int>(Send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    }
    HIMAGELIST SetImageList(HIMAGELIST list, int kind) const {
        return reinterpret_cast<HIMAGELIST>(Send(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
    }
};

}  // namespace framework
