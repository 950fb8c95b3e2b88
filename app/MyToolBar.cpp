#include "app/MyToolBar.h"

#include "app/PictureSizes.h"
#include "app/res/resource.h"

#include <commctrl.h>

namespace {

constexpr int kPictures = 6;

TBBUTTON Button(int picture, int command) {
    TBBUTTON b{};
    b.iBitmap = picture;
    b.idCommand = command;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = BTNS_BUTTON;
    return b;
}

TBBUTTON Separator() {
    TBBUTTON b{};
    b.fsStyle = BTNS_SEP;
    return b;
}

base::UniqueImageList PictureList(UINT bitmap, int size, COLORREF mask) {
    base::UniqueImageList list(::ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 0, 0));
    // The list keeps its own copy of the pictures; the strip goes when this returns.
    base::UniqueBitmap strip(static_cast<HBITMAP>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(bitmap), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    if (list && strip) ::ImageList_AddMasked(list.Get(), strip.Get(), mask);
    return list;
}

}  // namespace

BOOL CMyToolBar::Create(HWND parent, DWORD style, UINT id) {
    // Placed and sized by its parent, with no line above it; flat buttons with tool tips.
    const DWORD barStyle = TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN;
    if (!ToolBar::Create(parent, style | barStyle, id)) return FALSE;

    const ToolbarPictures pictures = ToolbarPicturesFor(LogicalPixelsX());
    const int s = pictures.size;
    SetBitmapSize(s, s);
    SetButtonSize(s + 7, s + 6);
    normalImages_ = PictureList(pictures.normalBitmap, s, kNormalMask);
    disabledImages_ = PictureList(pictures.disabledBitmap, s, kDisabledMask);
    SetImageList(normalImages_.Get());
    SetDisabledImageList(disabledImages_.Get());

    const TBBUTTON buttons[] = {
        Button(0, ID_EASYCONNECT_APPLY),
        Button(1, ID_EASYCONNECT_CANCEL),
        Separator(),
        Button(2, ID_SEARCH_AGAIN),
        Separator(),
        Button(3, ID_SHOW_PROPERTY),
        Button(4, ID_SETTINGS),
        Button(kPictures - 1, ID_SHOW_HELP),
    };
    AddButtons(buttons);
    return TRUE;
}

SIZE CMyToolBar::CalcFixedSize() const {
    const int count = ButtonCount();
    if (count <= 0) return {0, 0};
    const RECT last = ItemRect(count - 1);
    return {last.right, last.bottom};
}
