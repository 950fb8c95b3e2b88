// An owner-drawn static that shows one of six pictures (a signal level 0 to 5) in the
// size that suits the screen, with RGB(230,230,230) treated as transparent. The owner
// binds it to a SS_OWNERDRAW static of its template and hands it that control's
// WM_DRAWITEM.
#pragma once

#include "base/Handle.h"
#include "framework/Window.h"

#include <windows.h>

class CBitmapStatic : public framework::Window {
public:
    static constexpr int kLevels = 6;
    static constexpr COLORREF kTransparent = RGB(230, 230, 230);

    // Reads the screen's density (the control does not exist yet) and loads the six
    // pictures of that size from the program's resources.
    CBitmapStatic();

    // The level drawn; 0 at construction.
    int index = 0;
    int width = 0;
    int height = 0;

    // Sets the level and, when it changed, has the control drawn again (with its
    // background erased). Levels outside 0 to 5 are ignored. True when it changed.
    bool SetIndex(int level);
    // Draws the level's picture at the control's top-left corner in its fixed size.
    void DrawItem(const DRAWITEMSTRUCT& item) const;

private:
    base::UniqueBitmap bitmaps[kLevels];
};
