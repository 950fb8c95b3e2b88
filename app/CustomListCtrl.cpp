#include "app/CustomListCtrl.h"

#include "app/AppMessages.h"
#include "app/DeviceRow.h"
#include "app/PictureSizes.h"
#include "app/res/resource.h"

#include <windowsx.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kNamePoints[4] = {15, 14, 13, 12};
constexpr int kIconCount = 21;
constexpr COLORREF kIconMask = RGB(255, 255, 255);
constexpr COLORREF kImageBackground = RGB(0, 255, 0);

void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
    base::UniqueBrush brush(::CreateSolidBrush(colour));
    ::FillRect(dc, &r, brush.Get());
}

// Draws one line of text from (left, top), cut with an ellipsis at `right`: the lines
// of a row share it with a second column, and a long text must not run into it.
void DrawClipped(HDC dc, int left, int top, int right, const RECT& row, const std::wstring& text) {
    RECT cell{left, top, right, row.bottom};
    if (cell.right <= cell.left) return;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &cell,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

}  // namespace

bool CCustomListCtrl::Subclass(HWND list) {
    Attach(list);
    PreSubclassWindow();
    return InstallSubclass(list);
}

void CCustomListCtrl::PreSubclassWindow() {
    for (int i = 0; i < 4; ++i) CreateScaledFont(fitFonts[i], kNamePoints[i], FW_BOLD, L"Times New Roman", true);
    CreateScaledFont(detailFont, 8, FW_NORMAL, L"Microsoft Sans Serif", false);
}

int CCustomListCtrl::ScaledFontHeight(int pixelsPerInch, int points) {
    return -static_cast<int>(std::trunc((static_cast<double>(pixelsPerInch) * points + 36.0) / 72.0));
}

void CCustomListCtrl::CreateScaledFont(base::UniqueFont& font, int points, int weight, const wchar_t* face,
                                       bool italic) {
    base::WindowDc dc(hwnd_);
    const int pixelsPerInch = dc ? ::GetDeviceCaps(dc.Get(), LOGPIXELSY) : 96;
    font.Reset(::CreateFontW(ScaledFontHeight(pixelsPerInch, points), 0, 0, 0, weight, italic ? TRUE : FALSE, FALSE,
                             FALSE, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, face));
}

void CCustomListCtrl::InitList() {
    SetExtendedStyle(LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    InsertColumn(0, L"col1", ClientRect().right);
    const DeviceIcons icons = DeviceIconsFor(LogicalPixelsX());
    iconSize = icons.size;
    stateImages.Reset(::ImageList_Create(iconSize, iconSize, ILC_COLOR24 | ILC_MASK, kIconCount - 1, 1));
    base::UniqueBitmap strip(static_cast<HBITMAP>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icons.strip), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    if (stateImages && strip) ::ImageList_AddMasked(stateImages.Get(), strip.Get(), kIconMask);
    ::ImageList_SetBkColor(stateImages.Get(), kImageBackground);
    // This object owns the icons; without the style the list would destroy them too
    // when its window goes.
    ::SetWindowLongPtrW(hwnd_, GWL_STYLE, Style() | LVS_SHAREIMAGELISTS);
    SetImageList(stateImages.Get(), LVSIL_STATE);
}

void CCustomListCtrl::FillRows() {
    const std::vector<ListedRow> rows = CopyListedRows(CAdapterList::GetInstance());
    // Every refill deletes the items, and with them the user's selection; the chosen
    // device gets it back wherever its row has moved to, so that the selection (and the
    // dialog's Property button) outlives the worker's searches.
    const UINT keptState =
        LVIS_SELECTED | (chosenItem_ >= 0 ? static_cast<UINT>(Send(LVM_GETITEMSTATE, chosenItem_, LVIS_FOCUSED)) : 0u);

    filling_ = true;
    SetRedraw(false);
    DeleteAllItems();
    chosenItem_ = -1;
    for (size_t row = 0; row < rows.size(); ++row) InsertItem(static_cast<int>(row), rows[row].displayName, 0);
    for (size_t row = 0; chosen_ && row < rows.size(); ++row) {
        if (!IsSameIdentity(rows[row].identity, *chosen_)) continue;
        chosenItem_ = static_cast<int>(row);
        SetItemState(chosenItem_, keptState, LVIS_SELECTED | LVIS_FOCUSED);
        break;
    }
    // Gone: the choice goes with its selection, and does not come back with the device.
    if (chosenItem_ < 0) chosen_.reset();
    SetRedraw(true);
    filling_ = false;
    FitColumn();
}

void CCustomListCtrl::OnSelectionChanged() {
    if (filling_) return;
    const int first = FirstSelected();
    // A focus change, or another item selected besides the first: the choice stands. Read
    // again, the row might show another device by now.
    if (first == chosenItem_) return;
    chosenItem_ = first;
    chosen_.reset();
    ChosenDevice device;
    if (first >= 0 && CopyChosenDevice(CAdapterList::GetInstance(), first, device)) chosen_ = device.identity;
}

void CCustomListCtrl::FitColumn() {
    // The rows may just have brought the vertical scroll bar, or taken it away: a
    // column as wide as the client area was before would need a horizontal one.
    const int width = ClientRect().right;
    if (ColumnWidth(0) != width) SetColumnWidth(0, width);
}

int CCustomListCtrl::ChooseNameFont(const int (&nameWidths)[4], int iconSize, int rowWidth) {
    for (int i = 0; i < 4; ++i) {
        if (iconSize + iconSize / 10 + nameWidths[i] < rowWidth) return i;
    }
    return 3;
}

void CCustomListCtrl::DrawItem(const DRAWITEMSTRUCT& item) {
    const int itemIndex = static_cast<int>(item.itemID);
    LVITEMW state{};
    state.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    state.iItem = itemIndex;
    state.stateMask = 0xFFFF;
    GetItem(state);

    DeviceRow row;
    // A row the list no longer has (it changed since the filling) stays empty.
    if (!CopyDeviceRow(CAdapterList::GetInstance(), itemIndex, row)) return;

    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const int s = iconSize;
    const int x0 = r.left + s + s / 10;

    if (row.noDevice) {
        FillSolid(dc, r, kNoDeviceFill);
    } else if (row.connected) {
        FillSolid(dc, r, kConnectedTint);
    }
    ::ImageList_DrawEx(stateImages.Get(), row.iconIndex, dc, r.left, r.top, s, s, CLR_NONE, CLR_NONE, ILD_NORMAL);

    base::SelectedObject keepFont(dc, fitFonts[0].Get());
    ::SetTextColor(dc, row.noDevice ? kNoDeviceText : RGB(0, 0, 0));
    int widths[4] = {};
    for (int i = 0; i < 4; ++i) {
        ::SelectObject(dc, fitFonts[i].Get());
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, row.displayName.c_str(), static_cast<int>(row.displayName.size()), &extent);
        widths[i] = extent.cx;
    }
    ::SelectObject(dc, fitFonts[ChooseNameFont(widths, s, w)].Get());
    DrawClipped(dc, x0, r.top, r.right, r, row.displayName);

    ::SelectObject(dc, detailFont.Get());
    // The class name and the unit share a line: each keeps to its own column.
    const int unitColumn = r.left + (4 * w) / 10;
    if (!row.noDevice) DrawClipped(dc, x0, r.top + (2 * h) / 5, unitColumn - s / 10, r, row.className);
    DrawClipped(dc, unitColumn, r.top + (2 * h) / 5, r.right, r, row.unitText);
    if (!row.noDevice) DrawClipped(dc, x0, r.top + (2 * h) / 3, r.right, r, DeviceStatusText(row.status));

    if (state.state & LVIS_FOCUSED) ::DrawFocusRect(dc, &r);
}

void CCustomListCtrl::OnContextMenu(POINT screen) {
    POINT client = screen;
    ::ScreenToClient(hwnd_, &client);
    if (HitTest(client) < 0) return;
    base::UniqueMenu menu(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_LIST_MENU)));
    HMENU popup = menu ? ::GetSubMenu(menu.Get(), 0) : nullptr;
    if (!popup) return;
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd_, nullptr);
}

// The parent opens the window for the chosen device (Chosen), found by its identity; the
// row only says where it was chosen.
void CCustomListCtrl::OnProperty() {
    if (!chosen_) return;
    ::SendMessageW(Parent(), WM_SHOW_DEVICE_PROPERTY, static_cast<WPARAM>(chosenItem_), 0);
}

bool CCustomListCtrl::OnSubclassMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_CONTEXTMENU:
        OnContextMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        result = 0;
        return true;
    case WM_COMMAND:
        if (LOWORD(wParam) != ID_LIST_PROPERTY) return false;
        OnProperty();
        result = 0;
        return true;
    default:
        return false;
    }
}
