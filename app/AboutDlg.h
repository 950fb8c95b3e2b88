// The About box, opened from the main dialog's system menu: the program's picture,
// name and product version on white.
#pragma once

#include "base/Handle.h"
#include "framework/Dialog.h"

class CAboutDlg : public framework::Dialog {
public:
    // Runs the box modally, `owner` disabled meanwhile; returns when OK is pressed.
    INT_PTR Run(HWND owner);

protected:
    bool OnInit() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;

private:
    // Shown by static 1039, which does not own it; goes after the window.
    base::UniqueBitmap picture_;
};
