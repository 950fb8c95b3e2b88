// The layout tables place the wizard's controls, give them their INI texts and fonts, and
// mirror them for right-to-left languages.
#include "AppTestSupport.h"
#include "TestFolder.h"
#include "uninstaller/app/Resource.h"
#include "uninstaller/app/wizard/ButtonText.h"
#include "uninstaller/app/wizard/WizardLayout.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

HWND CreateTemplate(int id, HWND parent) {
    return ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), parent, PlainDialogProc, 0);
}

RECT ControlRect(HWND dialog, int id) {
    RECT rect = {};
    HWND control = id != 0 ? ::GetDlgItem(dialog, id) : dialog;
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, id != 0 ? dialog : ::GetParent(dialog), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring Text(HWND window) {
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
}

void ExpectRect(const RECT& rect, int x, int y, int width, int height) {
    EXPECT_EQ(x, rect.left);
    EXPECT_EQ(y, rect.top);
    EXPECT_EQ(width, rect.right - rect.left);
    EXPECT_EQ(height, rect.bottom - rect.top);
}

class WizardLayout : public testing::Test {
protected:
    WizardLayout() : folder_(L"unapp_layout"), ini_(folder_.Path(L"Uninst.ini")) {
        WriteIniFile(ini_, L"[TITLE]\r\nTITLE=Remove Gadget\r\nUNINSTALL=Removing\r\n"
                           L"[BUTTON]\r\nNEXT=Weiter >\r\nBACK=< Zur\x00FC\x0063k\r\n"
                           L"[LABEL]\r\nUNINSTALL_00=First line\\nsecond line\r\n");
        frame_ = CreateTemplate(IDD_WIZARD_FRAME, nullptr);
        font_ = ::CreateFontW(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, L"Arial");
    }
    ~WizardLayout() override {
        ::DestroyWindow(frame_);
        ::DeleteObject(font_);
    }
    TestFolder folder_;
    std::wstring ini_;
    HWND frame_ = nullptr;
    HFONT font_ = nullptr;
};

TEST_F(WizardLayout, FrameIsSizedAndItsControlsPlacedFromTheTable) {
    ASSERT_NE(nullptr, frame_);
    ApplyLayout(frame_, font_, FRAME_LAYOUT, LAYOUT_SIZE_FRAME, ini_.c_str());
    RECT window = {};
    ::GetWindowRect(frame_, &window);
    EXPECT_EQ(586, window.right - window.left);
    EXPECT_EQ(::GetSystemMetrics(SM_CYCAPTION) + 362 - 19, window.bottom - window.top);
    ExpectRect(ControlRect(frame_, IDC_BACK), 292, 307, 88, 21);
    ExpectRect(ControlRect(frame_, IDC_NEXT), 380, 307, 88, 21);
    ExpectRect(ControlRect(frame_, IDCANCEL), 480, 307, 88, 21);
    ExpectRect(ControlRect(frame_, IDC_BANNER_LINE), 0, 58, 586, 2);

    EXPECT_EQ(L"Remove Gadget", Text(frame_));
    EXPECT_EQ(L"Weiter >", Text(::GetDlgItem(frame_, IDC_NEXT)));
    EXPECT_EQ(L"< Zur\x00FC\x0063k", Text(::GetDlgItem(frame_, IDC_BACK)));
    // Without an INI text the template's stays.
    EXPECT_EQ(L"Cancel", Text(::GetDlgItem(frame_, IDCANCEL)));
    // Rows with a section take the font; the lines keep their own.
    EXPECT_EQ(font_, reinterpret_cast<HFONT>(::SendDlgItemMessageW(frame_, IDCANCEL, WM_GETFONT, 0, 0)));
    EXPECT_NE(font_, reinterpret_cast<HFONT>(::SendDlgItemMessageW(frame_, IDC_BANNER_LINE, WM_GETFONT, 0, 0)));
}

TEST_F(WizardLayout, PageIsMovedToItsRectangleAndLabelsTakeTheirEscapes) {
    HWND page = CreateTemplate(IDD_PROGRESS_PAGE, frame_);
    ASSERT_NE(nullptr, page);
    ApplyLayout(page, nullptr, PROGRESS_LAYOUT, LAYOUT_MOVE_PAGE, ini_.c_str());
    ExpectRect(ControlRect(page, 0), 0, 60, 586, 234);
    ExpectRect(ControlRect(page, IDC_PROGRESS_BAR), 49, 102, 482, 17);
    EXPECT_EQ(L"First line\r\nsecond line", Text(::GetDlgItem(page, IDC_PROGRESS_TEXT_00)));

    // Mode 2 places the controls and leaves the dialog where it is.
    ::MoveWindow(page, 5, 6, 300, 200, TRUE);
    ApplyLayout(page, nullptr, PROGRESS_LAYOUT, LAYOUT_CONTROLS, ini_.c_str());
    ExpectRect(ControlRect(page, 0), 5, 6, 300, 200);
}

TEST_F(WizardLayout, NextGrowsToTheLeftForAWideTextAndBackMovesWithIt) {
    ApplyLayout(frame_, font_, FRAME_LAYOUT, LAYOUT_SIZE_FRAME, ini_.c_str());
    FitButtonText(frame_, font_, L"Fin");
    EXPECT_EQ(L"Fin", Text(::GetDlgItem(frame_, IDC_NEXT)));
    ExpectRect(ControlRect(frame_, IDC_NEXT), 380, 307, 88, 21);

    const wchar_t* wide = L"Finish and restart the computer now";
    const int needed = TextWidth(::GetDlgItem(frame_, IDC_NEXT), font_, wide, ::GetSystemMetrics(SM_CXSMICON));
    ASSERT_GT(needed, 88);
    FitButtonText(frame_, font_, wide);
    EXPECT_EQ(wide, Text(::GetDlgItem(frame_, IDC_NEXT)));
    ExpectRect(ControlRect(frame_, IDC_NEXT), 380 + 88 - needed, 307, needed, 21);
    ExpectRect(ControlRect(frame_, IDC_BACK), 292 - (needed - 88), 307, 88, 21);
    ExpectRect(ControlRect(frame_, IDCANCEL), 480, 307, 88, 21);
}

TEST(WizardLayoutRows, FindLayoutRowCopiesTheRowOfAControl) {
    LayoutEntry row = {};
    EXPECT_EQ(2, FindLayoutRow(FRAME_LAYOUT, IDC_NEXT, &row));
    EXPECT_EQ(380, row.x);
    EXPECT_STREQ(L"NEXT", row.key);
    LayoutEntry untouched = {7, nullptr, nullptr, 1, 2, 3, 4};
    EXPECT_EQ(0, FindLayoutRow(FINISH_LAYOUT, IDC_RESTART_NOW, &untouched));
    EXPECT_EQ(7, untouched.controlId);
    EXPECT_EQ(5, FindLayoutRow(REBOOT_LAYOUT, IDC_RESTART_LATER, &row));
    EXPECT_STREQ(L"FINISH_05", row.key);
}

LONG_PTR ExStyle(HWND window) { return ::GetWindowLongPtrW(window, GWL_EXSTYLE); }

TEST(WizardMirroring, ControlsAreMirroredAndEditsRightAligned) {
    HWND dialog = CreateTemplate(IDD_WIZARD_FRAME, nullptr);
    ASSERT_NE(nullptr, dialog);
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const DWORD child = WS_CHILD | WS_VISIBLE;
    ::CreateWindowExW(0, WC_EDITW, L"", child, 0, 0, 80, 20, dialog, reinterpret_cast<HMENU>(100), instance, nullptr);
    HWND combo = ::CreateWindowExW(0, WC_COMBOBOXW, L"", child | CBS_DROPDOWN, 0, 30, 80, 90, dialog,
                                   reinterpret_cast<HMENU>(101), instance, nullptr);
    HWND list = ::CreateWindowExW(0, WC_LISTVIEWW, L"", child | LVS_REPORT, 0, 130, 80, 60, dialog,
                                  reinterpret_cast<HMENU>(102), instance, nullptr);
    const LayoutEntry table[] = {
        {0, nullptr, nullptr, 0, 0, 0, 0},        {100, nullptr, nullptr, 0, 0, 0, 0},
        {101, nullptr, nullptr, 0, 0, 0, 0},      {102, nullptr, nullptr, 0, 0, 0, 0},
        {IDC_NEXT, nullptr, nullptr, 0, 0, 0, 0}, {0, nullptr, nullptr, 0, 0, 0, 0},
    };
    MirrorLayout(dialog, table);

    EXPECT_TRUE(ExStyle(dialog) & WS_EX_LAYOUTRTL);
    EXPECT_TRUE(ExStyle(::GetDlgItem(dialog, IDC_NEXT)) & WS_EX_LAYOUTRTL);
    // Not in the table: untouched.
    EXPECT_FALSE(ExStyle(::GetDlgItem(dialog, IDCANCEL)) & WS_EX_LAYOUTRTL);
    HWND edit = ::GetDlgItem(dialog, 100);
    EXPECT_FALSE(ExStyle(edit) & WS_EX_LAYOUTRTL);
    const LONG_PTR rtlEdit = WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
    EXPECT_EQ(rtlEdit, ExStyle(edit) & rtlEdit);
    EXPECT_TRUE(::GetWindowLongPtrW(edit, GWL_STYLE) & ES_RIGHT);
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(::GetComboBoxInfo(combo, &info));
    EXPECT_TRUE(ExStyle(combo) & WS_EX_LAYOUTRTL);
    EXPECT_TRUE(ExStyle(info.hwndItem) & WS_EX_LAYOUTRTL);
    EXPECT_TRUE(ExStyle(info.hwndList) & WS_EX_LAYOUTRTL);
    HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(nullptr, header);
    EXPECT_TRUE(ExStyle(header) & WS_EX_LAYOUTRTL);
    ::DestroyWindow(dialog);
}

}  // namespace
