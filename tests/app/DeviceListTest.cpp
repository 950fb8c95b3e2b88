#include "app/AppMessages.h"
#include "app/CustomListCtrl.h"
#include "app/DeviceRow.h"
#include "app/res/resource.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

constexpr COLORREF kBackground = RGB(1, 2, 3);
constexpr int kRowWidth = 500;
constexpr int kRowHeight = 64;

const wchar_t kDacDisplayName[] = L"Corvell Corporation Quillane USB DAC Amplifier";

// Rows: 0 flash drive, connected; 1 headset, in use here but not marked connected;
// 2 the DAC amplifier (audio); 3 a printer whose name carries the DAC model; 4 a device
// of a class the table lacks, with an unknown status; 5 a unit without devices.
void PutDemoModel() {
    PutModel({{MakeUnit(1, 31, "KVL-WU200", "office"),
               {ModelDevice("USB Flash Memory", 0x08, STATUS_YOU_ARE_USING, true),
                ModelDevice("USB Headset", 0x01, STATUS_YOU_ARE_USING, false),
                ModelDevice("Quillane KVL-RM220", 0x01), ModelDevice("Printer KVL-RM220", 0x07),
                ModelDevice("Odd thing", 0x04, 7)}},
              {MakeUnit(2, 32, "KVL-WU100", "spare"), {}}});
}

class DeviceListTest : public testing::Test {
protected:
    RecordingParent parent{WM_SHOW_DEVICE_PROPERTY, WM_SHOW_DEVICE_PROPERTY};
    CCustomListCtrl list;

    void SetUp() override {
        HWND control = ::CreateWindowExW(
            0, WC_LISTVIEWW, L"",
            WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER | LVS_ALIGNLEFT, 0,
            0, kRowWidth, 300, parent.Handle(), reinterpret_cast<HMENU>(IDC_MAIN_DEVICE_LIST), ::GetModuleHandleW(nullptr),
            nullptr);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(list.Subclass(control));
        list.InitList();
        PutDemoModel();
    }
    void TearDown() override { ClearModel(); }

    // Draws item `row`, `width` pixels wide, into a canvas filled with kBackground.
    void Draw(int row, Canvas& canvas, UINT state = 0, int width = kRowWidth) {
        canvas.Fill(kBackground);
        list.SetItemState(row, state, LVIS_FOCUSED);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_LISTVIEW;
        item.CtlID = IDC_MAIN_DEVICE_LIST;
        item.itemID = static_cast<UINT>(row);
        item.hwndItem = list.Handle();
        item.hDC = canvas.Dc();
        item.rcItem = {0, 0, width, kRowHeight};
        list.DrawItem(item);
    }
};

TEST_F(DeviceListTest, RowsAreFilledWithTheirDisplayNames) {
    list.FillRows();
    const std::vector<std::wstring> expected = {L"USB Flash Memory", L"USB Headset", kDacDisplayName,
                                                kDacDisplayName,     L"Odd thing",   L"No USB device is connected"};
    ASSERT_EQ(list.ItemCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(list.ItemText(static_cast<int>(i)), expected[i]) << i;

    ClearModel();
    list.FillRows();
    EXPECT_EQ(list.ItemCount(), 0);
}

TEST_F(DeviceListTest, IconsAreLoadedForTheListsDensity) {
    // The test display has 96 pixels per inch.
    EXPECT_EQ(list.IconSize(), 48);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(::ImageList_GetIconSize(list.StateImages(), &width, &height));
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(::ImageList_GetImageCount(list.StateImages()), 21);

    // The icons belong to the list object, which outlives the window.
    ::DestroyWindow(list.Handle());
    EXPECT_EQ(::ImageList_GetImageCount(list.StateImages()), 21);
}

TEST_F(DeviceListTest, EachRowDrawsItsIconAndFill) {
    struct Case {
        int row;
        int icon;
        COLORREF fill;  // kBackground: the row is not filled
    };
    const Case cases[] = {
        {0, 7, CCustomListCtrl::kConnectedTint},  // mass storage, connected
        {1, 1, kBackground},                      // in use by this PC but not marked connected
        {2, 20, kBackground},                     // the DAC amplifier
        {3, 6, kBackground},                      // the DAC's name on a printer: the printer's icon
        {4, 0, kBackground},                      // a class the table lacks
        {5, 19, CCustomListCtrl::kNoDeviceFill},  // a unit without devices
    };
    const int s = list.IconSize();
    for (const Case& c : cases) {
        Canvas drawn(kRowWidth, kRowHeight);
        Draw(c.row, drawn);
        EXPECT_EQ(drawn.Pixel(kRowWidth - 1, kRowHeight - 1), c.fill) << "row " << c.row;

        Canvas icon(kRowWidth, kRowHeight);
        icon.Fill(c.fill);
        ::ImageList_DrawEx(list.StateImages(), c.icon, icon.Dc(), 0, 0, s, s, CLR_NONE, CLR_NONE, ILD_NORMAL);
        EXPECT_TRUE(drawn.SameIn(icon, {0, 0, s, s})) << "row " << c.row << " should show icon " << c.icon;
    }
}

TEST_F(DeviceListTest, ClassNameStopsShortOfTheUnitsColumn) {
    PutModel({{MakeUnit(1, 31, "KVL-WU100", "KVL-LAB"), {ModelDevice("Keyboard", 0x03)}}});
    // Narrow, as the list is once its scroll bar shows: "Human interface device(HID)"
    // is longer than its column.
    constexpr int kWidth = 300;
    const int unitColumn = (4 * kWidth) / 10;
    const int x0 = list.IconSize() + list.IconSize() / 10;
    const int top = (2 * kRowHeight) / 5;
    const int bottom = (2 * kRowHeight) / 3;
    Canvas drawn(kWidth, kRowHeight);
    Draw(0, drawn, 0, kWidth);
    // Text is drawn on the device context's own (white) background, smoothed or not.
    const auto inkIn = [&](int left, int right) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (drawn.Pixel(x, y) != kBackground && drawn.Pixel(x, y) != RGB(255, 255, 255)) return true;
        return false;
    };
    EXPECT_TRUE(inkIn(x0, x0 + 20)) << "the class name is drawn";
    EXPECT_TRUE(inkIn(unitColumn, unitColumn + 20)) << "the unit is drawn";
    // Cut with an ellipsis before the column, not run up to (and under) the unit.
    EXPECT_FALSE(inkIn(unitColumn - list.IconSize() / 10, unitColumn));
}

TEST_F(DeviceListTest, ColumnKeepsTheClientWidthAsTheScrollBarComesAndGoes) {
    std::vector<CUsbDevice> many;
    for (int i = 0; i < 12; ++i) many.push_back(ModelDevice("Device " + std::to_string(i), 0x08));
    PutModel({{MakeUnit(1, 31), many}});
    list.FillRows();
    const LONG_PTR style = ::GetWindowLongPtrW(list.Handle(), GWL_STYLE);
    ASSERT_TRUE(style & WS_VSCROLL) << "twelve rows need the vertical scroll bar";
    EXPECT_FALSE(style & WS_HSCROLL);
    EXPECT_EQ(list.ColumnWidth(0), list.ClientRect().right);

    PutModel({{MakeUnit(1, 31), {ModelDevice("One", 0x08)}}});
    list.FillRows();
    EXPECT_FALSE(::GetWindowLongPtrW(list.Handle(), GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(list.ColumnWidth(0), list.ClientRect().right) << "wider again without the bar";
}

TEST_F(DeviceListTest, RowTheListNoLongerHasIsLeftEmpty) {
    Canvas drawn(kRowWidth, kRowHeight);
    Draw(6, drawn);
    EXPECT_TRUE(drawn.AllIn(kBackground, {0, 0, kRowWidth, kRowHeight}));
}

TEST_F(DeviceListTest, FocusedRowGetsAFocusRectangle) {
    list.FillRows();
    Canvas plain(kRowWidth, kRowHeight);
    Draw(1, plain);
    Canvas focused(kRowWidth, kRowHeight);
    Draw(1, focused, LVIS_FOCUSED);
    const RECT rightEdge{kRowWidth - 1, 0, kRowWidth, kRowHeight};
    EXPECT_TRUE(plain.AllIn(kBackground, rightEdge));
    EXPECT_FALSE(focused.AllIn(kBackground, rightEdge));
}

TEST_F(DeviceListTest, RowCopiesCarryWhatTheLinesShow) {
    DeviceRow odd;
    ASSERT_TRUE(CopyDeviceRow(CAdapterList::GetInstance(), 4, odd));
    EXPECT_FALSE(odd.noDevice);
    EXPECT_EQ(odd.className, L"??Unknown device");
    EXPECT_EQ(odd.unitText, L"KVL-WU200(office)");
    EXPECT_EQ(odd.status, 7);

    DeviceRow spare;
    ASSERT_TRUE(CopyDeviceRow(CAdapterList::GetInstance(), 5, spare));
    EXPECT_TRUE(spare.noDevice);
    EXPECT_EQ(spare.displayName, L"No USB device is connected");
    EXPECT_EQ(spare.unitText, L"KVL-WU100(spare)");

    EXPECT_FALSE(CopyDeviceRow(CAdapterList::GetInstance(), 6, spare));
    EXPECT_FALSE(CopyDeviceRow(CAdapterList::GetInstance(), -1, spare));
}

TEST(DeviceStatusTextTest, KnownStatusesByNameOthersWithTheirValue) {
    struct Case {
        int status;
        const wchar_t* text;
    };
    const Case cases[] = {{1, L"Able to connect"},
                          {2, L"You are using"},
                          {3, L"Used by other user"},
                          {4, L"Network communication error"},
                          {7, L"Unknown error(7)"},
                          {0, L"Unknown error(0)"},
                          {-1, L"Unknown error(-1)"}};
    for (const Case& c : cases) EXPECT_EQ(DeviceStatusText(c.status), c.text) << c.status;
}

TEST_F(DeviceListTest, PropertyCommandAsksTheParentForTheChosenDevice) {
    list.FillRows();
    list.Send(WM_COMMAND, ID_LIST_PROPERTY, 0);
    EXPECT_TRUE(parent.received.empty()) << "no row selected: nothing to show";

    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    // As the main dialog does on LVN_ITEMCHANGED.
    list.OnSelectionChanged();
    list.Send(WM_COMMAND, ID_LIST_PROPERTY, 0);
    ASSERT_EQ(parent.received.size(), 1u);
    EXPECT_EQ(parent.received[0].wParam, 2u);
    EXPECT_EQ(parent.received[0].lParam, 0);

    // The DAC amplifier is unplugged: the refill leaves nothing chosen.
    PutModel({{MakeUnit(1, 31, "KVL-WU200", "office"), {ModelDevice("USB Flash Memory", 0x08)}}});
    list.FillRows();
    EXPECT_FALSE(list.Chosen().has_value());
    list.Send(WM_COMMAND, ID_LIST_PROPERTY, 0);
    EXPECT_EQ(parent.received.size(), 1u) << "asked for a device that has gone";
}

TEST(NameFontTest, LargestFontThatFitsBesideTheIcon) {
    struct Case {
        int widths[4];
        int rowWidth;
        int font;
    };
    // Icon 48: the name starts 52 pixels in and must end before the row does.
    const Case cases[] = {
        {{100, 90, 80, 70}, 153, 0},
        {{101, 90, 80, 70}, 153, 1},
        {{120, 110, 100, 90}, 153, 2},
        {{200, 190, 180, 170}, 153, 3},  // too wide even for 12 points
    };
    for (const Case& c : cases) EXPECT_EQ(CCustomListCtrl::ChooseNameFont(c.widths, 48, c.rowWidth), c.font);
}

TEST(NameFontTest, FontHeightFollowsTheDensity) {
    struct Case {
        int pixelsPerInch;
        int points;
        int height;
    };
    const Case cases[] = {{96, 15, -20}, {96, 12, -16}, {96, 8, -11}, {144, 15, -30}, {120, 13, -22}};
    for (const Case& c : cases) {
        EXPECT_EQ(CCustomListCtrl::ScaledFontHeight(c.pixelsPerInch, c.points), c.height)
            << c.pixelsPerInch << " " << c.points;
    }
}

}  // namespace
