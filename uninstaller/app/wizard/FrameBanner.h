// The banner of the wizard frame: on the finish pages a tall picture on the left with a
// small one over it; on the other pages a wide picture across the top with a small one
// at its right and the page's title and contents texts over it. The pictures are the
// ListIni's [BITMAP] LEFT, LEFT_ICON, TOP and TOP_ICON, files beside the program.
#pragma once

#include "uninstaller/app/wizard/BannerPicture.h"
#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

// The banner texts a page hangs on its window (GWLP_USERDATA); only the progress page
// has them. Each is drawn only when not empty.
struct BannerTexts {
    wchar_t title[260];
    wchar_t contents[260];
};

// What the frame paints for one kind of page.
struct BannerSet {
    PictureRecord* picture;
    POINT picturePosition;
    PictureRecord* smallPicture;
    POINT smallPosition;
    HFONT titleFont;
    HFONT contentsFont;
    RECT titleRect;
    RECT contentsRect;
};

enum BannerPictureIndex : int {
    PICTURE_TOP = 0,
    PICTURE_TOP_ICON = 1,
    PICTURE_LEFT = 2,
    PICTURE_LEFT_ICON = 3,
    PICTURE_COUNT = 4,
};

// Everything the frame draws with, owned by the frame from its initialisation until
// FreeFrameGraphics.
struct FrameGraphics {
    PictureRecord pictures[PICTURE_COUNT];
    BannerSet finishSet;  // LEFT at IDB_BIG, LEFT_ICON at IDB_SMALL
    BannerSet innerSet;   // TOP at IDB_LONG, TOP_ICON at IDB_RIGHT, the banner fonts and texts
};

// Loads the four pictures named in the ListIni (file names relative to the program's
// folder; a value that fills its buffer or does not join to a path is not loaded) and
// fills both sets, creating the inner set's fonts from [FONT] INFORMATION and STANDARD.
void LoadPageBitmaps(HWND frame, const UninstallState* state, FrameGraphics* graphics);

// WM_PAINT of the frame: the finish set for a page of style 1, else the inner set with
// the current page's banner texts.
void PaintFrame(HWND frame, const UninstallState* state, const FrameGraphics* graphics, int pageStyle);

// Paints one set and, when given, the two texts.
void DrawBanner(HWND frame, const BannerSet& set, const wchar_t* title, const wchar_t* contents);

// Deletes the banner fonts and frees the pictures. Safe to call again: everything freed
// is cleared, since the end of a Windows session and the frame's destruction both free.
void FreeFrameGraphics(FrameGraphics* graphics);
