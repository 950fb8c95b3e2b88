// Positions, texts and fonts of the wizard's dialogs. The templates only name the
// controls; where each goes and what it says comes from fixed tables here and the
// texts of the UiIni, so a product restyles the wizard by its INI alone.
#pragma once

#include <windows.h>

// One row of a layout table. Row 0 stands for the dialog itself (control id 0), its
// rectangle in the client area of the dialog's parent; the other rows place controls in
// the dialog's client area. A table ends at the first row after row 0 whose id is 0.
// The section and key name the control's text in the UiIni; a row without a section
// keeps its template text and font.
struct LayoutEntry {
    int controlId;
    const wchar_t* section;
    const wchar_t* key;
    int x;
    int y;
    int width;
    int height;
};

extern const LayoutEntry FRAME_LAYOUT[];     // dialog 144
extern const LayoutEntry PROGRESS_LAYOUT[];  // dialog 101
extern const LayoutEntry FINISH_LAYOUT[];    // dialog 105
extern const LayoutEntry REBOOT_LAYOUT[];    // dialog 145

// Places of the banner in the frame's client area. A picture is drawn at its own size
// from the rectangle's corner; texts are wrapped inside theirs.
extern const RECT IDB_BIG;       // LEFT picture, finish pages
extern const RECT IDB_SMALL;     // LEFT_ICON picture, finish pages
extern const RECT IDB_LONG;      // TOP picture, other pages
extern const RECT IDB_RIGHT;     // TOP_ICON picture, other pages
extern const RECT IDC_TITLE;     // banner title text
extern const RECT IDC_CONTENTS;  // banner contents text

enum LayoutMode : int {
    LAYOUT_SIZE_FRAME = 0,  // size the dialog from row 0 and the caption height, keep its place
    LAYOUT_MOVE_PAGE = 1,   // move the dialog to row 0's rectangle
    LAYOUT_CONTROLS = 2,    // leave the dialog's own place and size alone
};

// Places every control of the table, gives the rows with a section `font` (when one
// is given) and their UiIni text (when not empty), and row 0's text to the dialog's
// title. Then sizes or moves the dialog as `mode` says.
void ApplyLayout(HWND dialog, HFONT font, const LayoutEntry* table, int mode, const wchar_t* uiIniPath);

// Right-to-left layout for the dialog and each control of the table. List views take
// their header along and combo boxes their edit and list; edit controls are not
// mirrored but right-aligned with right-to-left reading, as text input expects.
void MirrorLayout(HWND dialog, const LayoutEntry* table);

// The index of the control's row, with the row copied to `row`; 0 (nothing copied)
// when the table has no such control.
int FindLayoutRow(const LayoutEntry* table, int controlId, LayoutEntry* row);
