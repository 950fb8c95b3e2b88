// The main dialog's device list: an owner-drawn report list with one row per USB
// device of every unit (a unit without devices takes one grey row), in the adapter
// list's row order. Each row shows the device's class icon, its name in the largest of
// four fonts that fits, the class name, the unit and the status; a connected device's
// row is tinted. The item's own text is the row's display name: it is never drawn,
// but screen readers and other programs read the rows by it.
//
// The device the user chose is kept by identity, read from the adapter list as the row
// is drawn from it, when the selection changes: the rows move under the items with every
// merge of the worker's, well before the refill that follows it, so an item index or the
// identity an item had at the last filling may stand for another device by then.
//
// Threads: drawing and filling copy rows out of the adapter list under its lock
// (DeviceRow.h) and draw from the copies.
#pragma once

#include "base/Handle.h"
#include "core/worker/WorkerModel.h"
#include "framework/ListView.h"
#include "framework/WindowSubclass.h"

#include <windows.h>

#include <optional>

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
    // column keeps the list's client width. The chosen device stays selected when it is
    // still listed, wherever its row now is; when it has gone, nothing is chosen.
    void FillRows();
    // From the parent's LVN_ITEMCHANGED: when another item has become the first selected
    // one, the device its row shows now becomes the chosen device (none for no selection,
    // or a row the list no longer has).
    void OnSelectionChanged();
    // The device of the first selected item, as it was when the user selected it.
    const std::optional<DeviceIdentity>& Chosen() const { return chosen_; }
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
    std::optional<DeviceIdentity> chosen_;
    // The item the chosen device was read from, or where the last filling put it; -1 for
    // none. Items change only with a filling, so the index holds until the next one.
    int chosenItem_ = -1;
    // The filling's own selection changes choose nothing.
    bool filling_ = false;
};
