#include "framework/PropertySheet.h"
#include "tests/framework/FrameworkTestIds.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>

namespace {

// The sheet's Apply button, which a sheet without PSH_NOAPPLYNOW shows.
constexpr int kApplyButton = 0x3021;

class ProbePage : public framework::PropertyPage {
public:
    using PropertyPage::PropertyPage;
    std::function<void(ProbePage&)> atInit;
    int inits = 0;
    int oks = 0;
    int cancels = 0;

    HWND Sheet() const { return Parent(); }

protected:
    bool OnInit() override {
        ++inits;
        if (atInit) atInit(*this);
        return true;
    }
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
};

struct Sheet {
    ProbePage first{IDD_TEST_PAGE_ONE};
    ProbePage second{IDD_TEST_PAGE_TWO};
    framework::PropertySheet sheet{L"Sheet test"};

    Sheet() {
        sheet.AddPage(first);
        sheet.AddPage(second);
    }
    INT_PTR Run(HWND owner = nullptr) { return sheet.DoModal(owner); }
};

void Press(ProbePage& page, int button) { ::PostMessageW(page.Sheet(), PSM_PRESSBUTTON, button, 0); }

TEST(PropertySheetTest, OkReachesOnlyThePagesThatWereOpened) {
    Sheet sheet;
    sheet.first.atInit = [](ProbePage& page) { Press(page, PSBTN_OK); };
    EXPECT_GT(sheet.Run(), 0);
    EXPECT_EQ(sheet.first.oks, 1);
    EXPECT_EQ(sheet.second.inits, 0);
    EXPECT_EQ(sheet.second.oks, 0);
}

TEST(PropertySheetTest, OkReachesEveryOpenedPage) {
    Sheet sheet;
    sheet.first.atInit = [](ProbePage& page) { ::PostMessageW(page.Sheet(), PSM_SETCURSEL, 1, 0); };
    sheet.second.atInit = [](ProbePage& page) { Press(page, PSBTN_OK); };
    EXPECT_GT(sheet.Run(), 0);
    EXPECT_EQ(sheet.first.oks, 1);
    EXPECT_EQ(sheet.second.oks, 1);
}

TEST(PropertySheetTest, CancelTakesNoValues) {
    Sheet sheet;
    sheet.first.atInit = [](ProbePage& page) { Press(page, PSBTN_CANCEL); };
    EXPECT_EQ(sheet.Run(), 0);
    EXPECT_EQ(sheet.first.oks, 0);
    EXPECT_EQ(sheet.first.cancels, 1);
}

TEST(PropertySheetTest, SheetHasOkAndCancelOnly) {
    Sheet sheet;
    bool apply = true;
    bool help = true;
    bool ok = false;
    sheet.first.atInit = [&](ProbePage& page) {
        auto shown = [&](int id) {
            HWND button = ::GetDlgItem(page.Sheet(), id);
            return button && (::GetWindowLongPtrW(button, GWL_STYLE) & WS_VISIBLE) != 0;
        };
        apply = shown(kApplyButton);
        help = shown(IDHELP);
        ok = shown(IDOK);
        Press(page, PSBTN_CANCEL);
    };
    sheet.Run();
    EXPECT_TRUE(ok);
    EXPECT_FALSE(apply);
    EXPECT_FALSE(help);
}

// The window is known from the first page on, so that the sheet's owner can reach it
// (bring it to the front instead of opening a second one); it is forgotten when the
// sheet has ended.
TEST(PropertySheetTest, RunningSheetIsKnownByItsWindowAndDisablesItsOwner) {
    Sheet sheet;
    HWND owner =
        ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    HWND seen = nullptr;
    bool ownerEnabled = true;
    sheet.first.atInit = [&](ProbePage& page) {
        seen = sheet.sheet.Handle();
        ownerEnabled = ::IsWindowEnabled(owner) != FALSE;
        EXPECT_EQ(seen, page.Sheet());
        ::PostMessageW(seen, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    };
    EXPECT_EQ(sheet.sheet.Handle(), nullptr) << "no sheet runs yet";
    EXPECT_EQ(sheet.Run(owner), 0);
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(::IsWindow(seen));
    EXPECT_FALSE(ownerEnabled) << "the owner takes no input while the sheet runs";
    EXPECT_TRUE(::IsWindowEnabled(owner));
    EXPECT_EQ(sheet.sheet.Handle(), nullptr);
    EXPECT_EQ(sheet.first.cancels, 1);
    ::DestroyWindow(owner);
}

// IDOK and IDCANCEL are the sheet's buttons; the same command sent to a page takes no
// values and ends nothing.
TEST(PropertySheetTest, PageIgnoresTheSheetsCommands) {
    Sheet sheet;
    sheet.first.atInit = [](ProbePage& page) {
        page.Send(WM_COMMAND, IDOK);
        page.Send(WM_COMMAND, IDCANCEL);
        Press(page, PSBTN_CANCEL);
    };
    EXPECT_EQ(sheet.Run(), 0);
    EXPECT_EQ(sheet.first.oks, 0);
    EXPECT_EQ(sheet.first.cancels, 1) << "only the sheet's own Cancel";
}

}  // namespace
