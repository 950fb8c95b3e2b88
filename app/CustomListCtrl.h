// The main dialog's device list: an owner-drawn report list with one row per USB
// device of every unit (a unit without devices takes one grey row), in the adapter
// list's row order. Each row shows the device's class icon, its name in the largest of
// four fonts that fits, the class name, the unit and the status; a connected device's
// row is tinted. The item's own text is the row's display name: it is never drawn,
// but screen readers and other programs read the rows by it.
//
// Threads: drawing and filling copy rows out of the adapter list under its lock
// (DeviceRow.h) and draw from the copies.
#pragma once

#include "base/Handle.h"
#include "core/worker/WorkerModel.h"
#include "framework/ListView.h"
#include "framework/WindowSubclass.h"

#include <windows.h>

#include <vector>

class CCustomListCtrl : public framework::ListView, private framework::WindowSubclass {
public:
    static constexpr COLORREF kConnectedTint = RGB(255, 217, 255);
    static constexpr COLORREF kNoDeviceFill = RGB(240, 240, 240);
    static constexpr COLORREF kNoDeviceText = RGB(100, 100, 100);

    CCustomListCtrl() = default;

    // Takes over the template's list control: makes the fonts, then receives the list's
    // own messages (context menu, the menu's Property command).
    bool Subclass(HWND list);
    // Once, from the dialog's set-up: full-row selection, the one column, and the icons
    // of the size that suits the list's density.
    void InitList();
    // One item per row of the adapter list, its text the row's display name; the
    // column keeps the list's client width. A selected device stays selected when it
    // is still listed, by identity, wherever its row now is.
    void FillRows();
    // The owner-draw callback for one item, drawn into item.hDC.
    void DrawItem(const DRAWITEMSTRUCT& item);

    // Edge of an icon in pixels: 48 until InitList.
    int IconSize() const { return iconSize; }
    HIMAGELIST StateImages() const { return stateImages.Get(); }

    // The height that CreateFont takes for a font of `points` at `pixelsPerInch`.
    static int ScaledFontHeight(int pixelsPerInch, int points);
    // Of the four name fonts, the first with which the name fits beside the icon
    // (`nameWidths` measured with each); the last when none does.
    static int ChooseNameFont(const int (&nameWidths)[4], int iconSize, int rowWidth);

private:
    void PreSubclassWindow();
    void FitColumn();
    void CreateScaledFont(base::UniqueFont& font, int points, int weight, const wchar_t* face, bool italic);
    void OnContextMenu(POINT screen);
    void OnProperty();
    bool OnSubclassMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // Bold italic "Times New Roman" at 15, 14, 13 and 12 points, for the device name.
    base::UniqueFont fitFonts[4];
    // "Microsoft Sans Serif" at 8 points, for the class, unit and status lines.
    base::UniqueFont detailFont;
    base::UniqueImageList stateImages;
    int iconSize = 48;
    // What each item stood for when the list was last filled.
    std::vector<DeviceIdentity> rowIdentities;
};
