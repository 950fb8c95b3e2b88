// The row of picture buttons at the top of the main dialog: easy-connection apply and
// cancel, search again, property, settings and help. Its pictures, normal and
// disabled, come in the size that suits the bar's density; its tool tips are asked
// from its parent (TTN_NEEDTEXT, the string whose id is the button's command).
#pragma once

#include "base/Handle.h"
#include "framework/ToolBar.h"

#include <windows.h>

class CMyToolBar : public framework::ToolBar {
public:
    static constexpr COLORREF kNormalMask = RGB(216, 216, 216);
    static constexpr COLORREF kDisabledMask = RGB(200, 200, 216);

    // Creates the bar as child `id` of `parent` with the window styles `style` (the
    // bar adds its own), its pictures and its eight buttons. FALSE when the window
    // cannot be created.
    BOOL Create(HWND parent, DWORD style, UINT id);
    // The width and height of the bar with all its buttons.
    SIZE CalcFixedSize() const;

private:
    // Destroyed after the bar's window (the dialog's children go first), the disabled
    // list before the normal one.
    base::UniqueImageList normalImages_;
    base::UniqueImageList disabledImages_;
};
