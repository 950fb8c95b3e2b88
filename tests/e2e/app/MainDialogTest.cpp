// Tandrel's main dialog as a user meets it after start: the caption with the version,
// one row per device and unit, the toolbar and its states, the Wi-Fi panel, the tray
// icon, the sizes picked by pixel density, and the About box.
#include "tests/e2e/app/TandrelFixture.h"
#include "tests/e2e/support/Dialogs.h"
#include "tests/e2e/support/RemoteListView.h"
#include "tests/e2e/support/RemoteToolbar.h"
#include "tests/e2e/support/WindowQueries.h"
#include "tests/e2e/support/WineTray.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace e2e_app {
namespace {

using ::testing::ElementsAre;

using MainDialogTest = TandrelFixture;

std::string FirstLine(const std::wstring& path) {
    std::ifstream file(base::WideToUtf8(path));
    std::string line;
    std::getline(file, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

TEST_F(MainDialogTest, ShowsVersionRowsToolbarPanelAndTrayIcon) {
    e2e::ChildProcess* tandrel = nullptr;
    HWND main = StartAndWaitForRows(tandrel);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(e2e::WindowText(main), kCaption);
    EXPECT_TRUE(::IsWindowVisible(main));
    EXPECT_EQ(::GetPropW(main, e2e::tandrel::kName), reinterpret_cast<HANDLE>(1));
    // The English template names no window class of its own.
    EXPECT_EQ(e2e::ClassName(main), L"#32770");
    // The search cookie goes to the library before the first search.
    EXPECT_EQ(FirstLine(callLog_), "SetCookie 7269 -> 1");

    HWND toolbar = ::GetDlgItem(main, e2e::tandrel::kToolbarId);
    ASSERT_NE(toolbar, nullptr);
    const auto buttons = e2e::ToolbarButtons(toolbar);
    ASSERT_TRUE(buttons);
    std::vector<int> commands;
    std::vector<bool> enabled;
    for (const e2e::ToolbarButton& b : *buttons) {
        commands.push_back(b.separator ? 0 : b.command);
        enabled.push_back(!b.separator && b.enabled);
    }
    EXPECT_THAT(commands, ElementsAre(ID_EASYCONNECT_APPLY, ID_EASYCONNECT_CANCEL, 0, ID_SEARCH_AGAIN, 0,
                                      ID_SHOW_PROPERTY, ID_SETTINGS, ID_SHOW_HELP));
    // No easy connection is set up and no row is selected yet.
    EXPECT_THAT(enabled, ElementsAre(false, false, false, true, false, false, true, true));

    EXPECT_EQ(e2e::ControlText(main, IDC_MAIN_ADAPTER_LABEL), L"LANAdapter");
    EXPECT_EQ(e2e::ControlText(main, IDC_MAIN_DESTINATION_LABEL), L"Destination");
    EXPECT_EQ(e2e::ControlText(main, IDC_MAIN_ADAPTER_COMBO), L"Wi-Fi");
    EXPECT_EQ(e2e::ControlText(main, IDC_MAIN_ADAPTER_DESCRIPTION), L"Made-up Wireless LAN Adapter");
    EXPECT_EQ(e2e::ControlText(main, IDC_MAIN_DESTINATION), L"home");
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(main, IDC_MAIN_NO_WIRELESS)));

    // Choosing a row enables its property button.
    HWND list = ::GetDlgItem(main, IDC_MAIN_DEVICE_LIST);
    ASSERT_TRUE(e2e::ClickListItem(list, 1));
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::ToolbarButtonEnabled(toolbar, ID_SHOW_PROPERTY); }));
    EXPECT_EQ(e2e::SelectedListItem(list), 1);

    EXPECT_TRUE(e2e::WaitUntil([] { return e2e::FindTrayIcon(e2e::tandrel::kName).has_value(); }))
        << "no tray icon with the tip \"Tandrel\"";
}

// Toolbar pictures follow the screen's pixels per inch at start (40, 50, 60 or 80
// pixels, the button 7 by 6 larger), list icons theirs (48, 60, 72 or 96 pixels).
TEST_F(MainDialogTest, PictureSizesFollowThePixelDensity) {
    struct Case {
        DWORD dpi;
        SIZE button;
        int icon;
    } cases[] = {{96, {47, 46}, 48}, {144, {57, 56}, 72}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        e2e::ScopedLogPixels density(c.dpi);
        e2e::ChildProcess* tandrel = nullptr;
        HWND main = StartAndWaitForRows(tandrel);
        ASSERT_NE(main, nullptr);
        const auto size = e2e::ToolbarButtonSize(::GetDlgItem(main, e2e::tandrel::kToolbarId));
        ASSERT_TRUE(size);
        EXPECT_EQ(size->cx, c.button.cx);
        EXPECT_EQ(size->cy, c.button.cy);
        const auto row = e2e::ListItemRect(::GetDlgItem(main, IDC_MAIN_DEVICE_LIST), 0);
        ASSERT_TRUE(row);
        EXPECT_GE(row->bottom - row->top, c.icon) << "a row holds its icon";
        tandrel->Terminate();
    }
}

TEST_F(MainDialogTest, AboutFromTheSystemMenuShowsTheVersion) {
    e2e::ChildProcess* tandrel = nullptr;
    HWND main = StartAndWaitForRows(tandrel);
    ASSERT_NE(main, nullptr);
    const auto about = e2e::tandrel::OpenAbout(main);
    ASSERT_TRUE(about);
    EXPECT_EQ(about->text, L"Version 1.0.8");
    // The template exists in Japanese only, so every language shows its caption.
    EXPECT_EQ(about->caption, L"\u30D0\u30FC\u30B8\u30E7\u30F3\u60C5\u5831");
    EXPECT_EQ(about->owner, main);
    ASSERT_TRUE(e2e::PressButton(about->window, IDOK));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(about->window); }));
    EXPECT_TRUE(tandrel->running());
}

}  // namespace
}  // namespace e2e_app
