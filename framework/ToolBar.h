// A toolbar control.
#pragma once

#include "framework/Window.h"

#include <commctrl.h>

#include <span>

namespace framework {

class ToolBar : public Window {
public:
    using Window::Window;

    // Creates the control as a child of `parent`; false when it cannot be created.
    bool Create(HWND parent, DWORD style, UINT id) {
        hwnd_ = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, style, 0, 0, 0, 0, parent,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
        if (hwnd_) Send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
        return hwnd_ != nullptr;
    }
    bool SetBitmapSize(int width, int height) const { return Send(TB_SETBITMAPSIZE, 0, MAKELPARAM(width, height)) != FALSE; }
    bool SetButtonSize(int width, int height) const { return Send(TB_SETBUTTONSIZE, 0, MAKELPARAM(width, height)) != FALSE; }
    SIZE ButtonSize() const {
        const LRESULT size = Send(TB_GETBUTTONSIZE);
        return {LOWORD(size), HIWORD(size)};
    }
    void SetImageList(HIMAGELIST list) const { Send(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)); }
    void SetDisabledImageList(HIMAGELIST list) const { Send(TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(list)); }
    HIMAGELIST DisabledImageList() const { return reinterpret_cast<HIMAGELIST>(Send(TB_GETDISABLEDIMAGELIST)); }
    bool AddButtons(std::span<const TBBUTTON> buttons) const {
        return Send(TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data())) != FALSE;
    }
    int ButtonCount() const { return static_cast<int>(Send(TB_BUTTONCOUNT)); }
    RECT ItemRect(int index) const {
        RECT r{};
        Send(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    bool EnableButton(int command, bool enable) const { return Send(TB_ENABLEBUTTON, static_cast<WPARAM>(command), MAKELPARAM(enable, 0)) != FALSE; }
    bool IsButtonEnabled(int command) const { return Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(command)) != FALSE; }
    HWND ToolTips() const { return reinterpret_cast<HWND>(Send(TB_GETTOOLTIPS)); }
};

}  // namespace framework
