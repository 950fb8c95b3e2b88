// A list box.
#pragma once

#include "framework/Window.h"

#include <string>
#include <string_view>

namespace framework {

class ListBox : public Window {
public:
    using Window::Window;

    int Count() const { return static_cast<int>(Send(LB_GETCOUNT)); }
    // Adds in the list's order (sorted when the list sorts); the new index or LB_ERR.
    int AddString(std::wstring_view text) const {
        std::wstring copy(text);
        return static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(copy.c_str())));
    }
    int DeleteString(int index) const { return static_cast<int>(Send(LB_DELETESTRING, static_cast<WPARAM>(index))); }
    std::wstring TextAt(int index) const {
        const LRESULT length = Send(LB_GETTEXTLEN, static_cast<WPARAM>(index));
        if (length == LB_ERR || length <= 0) return {};
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT copied = Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
        return text;
    }
    // LB_ERR (-1) when nothing is selected.
    int Selection() const { return static_cast<int>(Send(LB_GETCURSEL)); }
    // The item whose whole text equals `text` (without regard to case, as list boxes
    // compare), or LB_ERR.
    int FindExact(std::wstring_view text) const {
        std::wstring copy(text);
        return static_cast<int>(Send(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(copy.c_str())));
    }
};

}  // namespace framework
