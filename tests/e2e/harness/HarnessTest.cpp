// The driving library against a target program of its own, before it drives Tandrel:
// starting with an environment, finding by property, reading a list and a toolbar
// through the target's memory, a double-click that the list turns into NM_DBLCLK,
// the message box that follows, and the tray icon's menu.
#include "base/Format.h"
#include "base/Text.h"
#include "tests/e2e/harness/HarnessTargetIds.h"
#include "tests/e2e/support/Dialogs.h"
#include "tests/e2e/support/ProgramTest.h"
#include "tests/e2e/support/RemoteListView.h"
#include "tests/e2e/support/RemoteToolbar.h"
#include "tests/e2e/support/Wait.h"
#include "tests/e2e/support/WindowQueries.h"
#include "tests/e2e/support/WineTray.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

using ::testing::ElementsAre;

constexpr wchar_t kTarget[] = L"e2e_target.exe";

class HarnessTest : public e2e::ProgramTest {
protected:
    // Starts the target and waits for its dialog.
    HWND StartTarget(const e2e::EnvironmentChanges& environment = {}) {
        target_ = &Start(kTarget, environment);
        HWND window = nullptr;
        EXPECT_TRUE(e2e::WaitUntil([&] { return (window = e2e::FindWindowWithProperty(L"HarnessTarget", target_->id())); }));
        return window;
    }
    e2e::ChildProcess* target_ = nullptr;
};

TEST_F(HarnessTest, ReadsTheDialogAndAnswersTheBoxADoubleClickOpens) {
    HWND window = StartTarget({{L"HARNESS_NOTE", L"note \u00E9 1"}});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(e2e::WindowText(window), L"Harness target");
    // The variable given, and the locale of the test itself (see ChildProcess.h).
    EXPECT_EQ(e2e::ControlText(window, IDC_TARGET_ENVIRONMENT),
              base::Format(std::wstring_view(L"LCID=%04X NOTE=note \u00E9 1"), ::GetUserDefaultLCID()));

    HWND list = ::GetDlgItem(window, IDC_TARGET_LIST);
    const auto items = e2e::ListItemTexts(list);
    ASSERT_TRUE(items);
    EXPECT_THAT(*items, ElementsAre(L"Alpha", L"Beta", L"\u30AC\u30F3\u30DE"));

    HWND toolbar = e2e::FindChild(window, TOOLBARCLASSNAMEW);
    ASSERT_NE(toolbar, nullptr);
    const auto buttons = e2e::ToolbarButtons(toolbar);
    ASSERT_TRUE(buttons);
    ASSERT_EQ(buttons->size(), 3u);
    EXPECT_EQ((*buttons)[0].command, ID_TARGET_ENABLED);
    EXPECT_TRUE((*buttons)[0].enabled);
    EXPECT_TRUE((*buttons)[1].separator);
    EXPECT_EQ((*buttons)[2].command, ID_TARGET_DISABLED);
    EXPECT_FALSE((*buttons)[2].enabled);
    EXPECT_TRUE(e2e::ToolbarButtonSize(toolbar));

    ASSERT_TRUE(e2e::DoubleClickListItem(list, 1));
    const auto box = e2e::WaitForDialog(target_->id(), e2e::kMessageBoxTextId, {window});
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, L"Beta");
    EXPECT_EQ(box->caption, L"Harness target");
    EXPECT_EQ(box->owner, window);
    EXPECT_EQ(e2e::SelectedListItem(list), 1);
    ASSERT_TRUE(e2e::PressButton(box->window, IDCANCEL));
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::ControlText(window, IDC_TARGET_STATE) == L"answer 2 item 1"; }))
        << base::WideToUtf8(e2e::ControlText(window, IDC_TARGET_STATE));
}

TEST_F(HarnessTest, TrayIconMenuReachesTheProgram) {
    HWND window = StartTarget();
    ASSERT_NE(window, nullptr);
    std::optional<e2e::TrayIcon> icon;
    ASSERT_TRUE(e2e::WaitUntil([&] { return (icon = e2e::FindTrayIcon(L"HarnessTarget")).has_value(); }));

    auto chooseFromTrayMenu = [&](int position) {
        ASSERT_TRUE(e2e::ClickTrayIcon(*icon, WM_RBUTTONDOWN, WM_RBUTTONUP));
        HWND menu = nullptr;
        ASSERT_TRUE(e2e::WaitUntil([&] { return (menu = e2e::FindPopupMenu(target_->id())) != nullptr; }));
        ASSERT_TRUE(e2e::ChooseMenuItem(menu, position));
    };
    chooseFromTrayMenu(0);
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::ControlText(window, IDC_TARGET_STATE) == L"menu show"; }));
    chooseFromTrayMenu(1);
    EXPECT_EQ(target_->WaitForExit(e2e::kDefaultWaitMs), std::optional<DWORD>(TARGET_QUIT_CODE));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::FindTrayIcon(L"HarnessTarget"); }));
}

}  // namespace
