// A combo box, and the combo box with item pictures (ComboBoxEx), which answers the
// same CB_ messages for counting, selecting and emptying.
#pragma once

#include "framework/Window.h"

#include <commctrl.h>

#include <iterator>
#include <string>
#include <string_view>

namespace framework {

class ComboBox : public Window {
public:
    using Window::Window;

    int Count() const { return static_cast<int>(Send(CB_GETCOUNT)); }
    // Empty past the last item.
    std::wstring TextAt(int index) const {
        const LRESULT length = Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
        if (length == CB_ERR || length <= 0) return {};
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT copied = Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        text.resize(copied == CB_ERR ? 0 : static_cast<size_t>(copied));
        return text;
    }
    // Inserts at `index` (-1: at the end) without sorting; the new index or CB_ERR.
    int InsertString(int index, std::wstring_view text) const {
        std::wstring copy(text);
        return static_cast<int>(Send(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(copy.c_str())));
    }
    int DeleteString(int index) const { return static_cast<int>(Send(CB_DELETESTRING, static_cast<WPARAM>(index))); }
    void Reset() const { Send(CB_RESETCONTENT); }
    // CB_ERR (-1) when nothing is selected.
    int Selection() const { return static_cast<int>(Send(CB_GETCURSEL)); }
    int Select(int index) const { return static_cast<int>(Send(CB_SETCURSEL, static_cast<WPARAM>(index))); }
};

class ComboBoxEx : public ComboBox {
public:
    using ComboBox::ComboBox;

    // Inserts at `index` (-1: at the end); the new index or -1.
    int InsertItem(int index, std::wstring_view text, int image, int selectedImage) const {
        std::wstring copy(text);
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        item.iItem = index;
        item.pszText = copy.data();
        item.iImage = image;
        item.iSelectedImage = selectedImage;
        return static_cast<int>(Send(CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    std::wstring ItemText(int index) const {
        wchar_t buffer[260] = {};
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT;
        item.iItem = index;
        item.pszText = buffer;
        item.cchTextMax = static_cast<int>(std::size(buffer));
        return Send(CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? std::wstring(buffer) : std::wstring();
    }
    HIMAGELIST SetImageList(HIMAGELIST list) const {
        return reinterpret_cast<HIMAGELIST>(Send(CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)));
    }
};

}  // namespace framework
