// The settings sheet of Tandrel (TandrelTest.exe on the default made-up PC, and
// Tandrel.exe on Wine's own adapters): its tabs over a disabled main dialog, the
// broadcast addresses and their refusals, the Startup shortcut, the easy-connection
// page with the made-up Wi-Fi adapter, and a Quit while the sheet is open.
#include "tests/e2e/app/TandrelFixture.h"
#include "tests/e2e/support/Dialogs.h"
#include "tests/e2e/support/RemoteMemory.h"
#include "tests/e2e/support/RemoteToolbar.h"
#include "tests/e2e/support/SettingsSheetDriver.h"
#include "tests/e2e/support/WindowQueries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e_app {
namespace {

using ::testing::ElementsAre;
using e2e::tandrel::ComboItem;

// The sheet's Apply button, which a sheet without PSH_NOAPPLYNOW shows.
constexpr int kApplyButton = 0x3021;
constexpr wchar_t kPlainProgram[] = L"Tandrel.exe";
constexpr wchar_t kPlainSettingsName[] = L"Tandrel";


std::wstring SettingsPath(const wchar_t* program, const wchar_t* section) {
    return std::wstring(L"Software\\Corvell\\") + program + L"\\" + section;
}

std::optional<std::vector<uint8_t>> ReadBinary(const wchar_t* section, const wchar_t* name) {
    std::vector<uint8_t> bytes(64);
    DWORD size = static_cast<DWORD>(bytes.size());
    if (::RegGetValueW(HKEY_CURRENT_USER, SettingsPath(kSettingsName, section).c_str(), name, RRF_RT_REG_BINARY,
                       nullptr, bytes.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

std::optional<std::wstring> ReadString(const wchar_t* section, const wchar_t* name) {
    wchar_t text[256] = {};
    DWORD size = sizeof(text);
    if (::RegGetValueW(HKEY_CURRENT_USER, SettingsPath(kSettingsName, section).c_str(), name, RRF_RT_REG_SZ, nullptr,
                       text, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(text);
}

bool Checked(HWND page, int id) {
    const std::optional<LRESULT> state = e2e::SendBounded(::GetDlgItem(page, id), BM_GETCHECK, 0, 0);
    return state && *state == BST_CHECKED;
}

bool Shown(HWND page, int id) { return ::IsWindowVisible(::GetDlgItem(page, id)) != FALSE; }

// LB_GETTEXT is one of the messages the system copies between processes itself.
std::vector<std::wstring> ListTexts(HWND list) {
    std::vector<std::wstring> texts;
    const std::optional<LRESULT> count = e2e::SendBounded(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; count && i < *count; ++i) {
        wchar_t text[64] = {};
        e2e::SendBounded(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

// The progress window's phase text: its one static that is no animation.
std::wstring ProgressText(HWND progress) {
    for (HWND child = ::GetWindow(progress, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (e2e::ClassName(child) == L"Static") return e2e::WindowText(child);
    }
    return {};
}

std::wstring StartupShortcut() {
    wchar_t folder[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, folder, CSIDL_STARTUP, FALSE)) return {};
    return std::wstring(folder) + L"\\Tandrel.lnk";
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class SettingsSheetTest : public TandrelFixture {
protected:
    void SetUp() override {
        TandrelFixture::SetUp();
        shortcut_ = StartupShortcut();
        ASSERT_FALSE(shortcut_.empty());
        ::DeleteFileW(shortcut_.c_str());
    }
    void TearDown() override {
        TandrelFixture::TearDown();
        ::DeleteFileW(shortcut_.c_str());
        plain_.Clear();
    }

    // Starts TandrelTest.exe and, once its list is filled, opens the sheet and its tab
    // `tab`: the page that holds control `control`, or null.
    HWND StartAndOpenPage(int tab, int control) {
        main_ = StartAndWaitForRows(tandrel_);
        return main_ ? OpenPage(tab, control) : nullptr;
    }
    // The running program's sheet from the toolbar, with its tab `tab` shown.
    HWND OpenPage(int tab, int control) {
        sheet_ = e2e::tandrel::OpenSettingsFromToolbar(main_);
        EXPECT_NE(sheet_, nullptr) << "no settings sheet";
        return sheet_ ? e2e::tandrel::ShowSettingsPage(sheet_, tab, control) : nullptr;
    }
    // Presses a button of the sheet and waits until it has gone.
    void CloseSheet(int button) {
        ASSERT_TRUE(e2e::PressButton(sheet_, button));
        EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(sheet_); }));
    }
    void QuitAndWait() {
        ASSERT_TRUE(e2e::tandrel::QuitThroughTray(tandrel_->id()));
        EXPECT_TRUE(tandrel_->WaitForExit(e2e::kDefaultWaitMs)) << "the program did not end";
    }

    HWND Toolbar() const { return ::GetDlgItem(main_, e2e::tandrel::kToolbarId); }

    e2e::ChildProcess* tandrel_ = nullptr;
    HWND main_ = nullptr;
    HWND sheet_ = nullptr;
    std::wstring shortcut_;
    e2e::ProgramSettings plain_{kPlainSettingsName};
};

TEST_F(SettingsSheetTest, ToolbarOpensThreeTabsOverADisabledMainDialog) {
    ASSERT_NE(StartAndOpenPage(0, IDC_EC_GROUP), nullptr);
    HWND sheet = sheet_;
    EXPECT_EQ(e2e::WindowText(sheet), L"Tandrel setting");
    HWND tabs = e2e::FindChild(sheet, WC_TABCONTROLW);
    std::vector<std::wstring> captions;
    const std::optional<LRESULT> count = e2e::SendBounded(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; count && i < *count; ++i) {
        wchar_t text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.cchTextMax = 64;
        e2e::RemoteMemory remote(tabs, sizeof(item) + sizeof(text));
        item.pszText = reinterpret_cast<LPWSTR>(remote.At(sizeof(item)));
        remote.Write(&item, sizeof(item));
        e2e::SendBounded(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), remote.At());
        remote.Read(text, sizeof(text), sizeof(item));
        captions.push_back(text);
    }
    EXPECT_THAT(captions, ElementsAre(L"Easy connection", L"Device search", L"Application"));
    EXPECT_EQ(e2e::SendBounded(tabs, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(Shown(sheet, IDOK));
    EXPECT_TRUE(Shown(sheet, IDCANCEL));
    EXPECT_FALSE(Shown(sheet, kApplyButton));
    EXPECT_FALSE(Shown(sheet, IDHELP));
    EXPECT_FALSE(::IsWindowEnabled(main_)) << "the main dialog takes no input while the sheet is open";

    CloseSheet(IDCANCEL);
    EXPECT_TRUE(e2e::WaitUntil([&] { return ::IsWindowEnabled(main_) != FALSE; }));
    EXPECT_TRUE(tandrel_->running());
}

// The list shows the first search's rows while the program's own search at start may
// still be under way, and the program ignores the button until it has ended: a click
// then must be repeated, as a user would, not waited on. Slowed searches make that
// moment last.
TEST_F(SettingsSheetTest, OpensWhileTheSearchAtStartIsStillUnderWay) {
    scenario_ = WriteFile(L"scenario.ini", std::string("[Faults]\r\nSearchServersDelayMs=1500\r\n") + kScenario);
    ASSERT_NE(StartAndOpenPage(0, IDC_EC_GROUP), nullptr);
    CloseSheet(IDCANCEL);
}

TEST_F(SettingsSheetTest, AddressIsListedRefusedTwiceAndKeptAcrossARestart) {
    HWND page = StartAndOpenPage(1, IDC_BC_LIST);
    ASSERT_NE(page, nullptr);
    HWND list = ::GetDlgItem(page, IDC_BC_LIST);
    HWND field = ::GetDlgItem(page, IDC_BC_ADDRESS);
    EXPECT_FALSE(Checked(page, IDC_BC_ENABLE));
    EXPECT_FALSE(::IsWindowEnabled(field));

    // An address typed before the box is ticked enables "Add" with it.
    e2e::SendBounded(field, IPM_SETADDRESS, 0, MAKEIPADDRESS(192, 168, 77, 255));
    ASSERT_TRUE(e2e::PressButton(page, IDC_BC_ENABLE));
    ASSERT_TRUE(e2e::WaitUntil([&] { return ::IsWindowEnabled(::GetDlgItem(page, IDC_BC_ADD)) != FALSE; }));
    ASSERT_TRUE(e2e::PressButton(page, IDC_BC_ADD));
    ASSERT_TRUE(e2e::WaitUntil([&] { return ListTexts(list) == std::vector<std::wstring>{L"192.168.77.255"}; }));

    e2e::SendBounded(field, IPM_SETADDRESS, 0, MAKEIPADDRESS(192, 168, 77, 255));
    ASSERT_TRUE(e2e::PressButton(page, IDC_BC_ADD));
    const auto box = e2e::WaitForDialog(tandrel_->id(), e2e::kMessageBoxTextId, {main_, sheet_});
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, L"This IP address already exist.");
    EXPECT_EQ(box->caption, L"TandrelTest");
    ASSERT_TRUE(e2e::PressButton(box->window, IDOK));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(box->window); }));

    // Nothing typed: refused as well.
    ASSERT_TRUE(e2e::PressButton(page, IDC_BC_ADD));
    const auto blank = e2e::WaitForDialog(tandrel_->id(), e2e::kMessageBoxTextId, {main_, sheet_});
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->text, L"Enter an IP address other than 0.0.0.0.");
    ASSERT_TRUE(e2e::PressButton(blank->window, IDOK));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(blank->window); }));
    EXPECT_EQ(ListTexts(list), std::vector<std::wstring>{L"192.168.77.255"});

    CloseSheet(IDOK);
    QuitAndWait();
    EXPECT_EQ(settings_.ReadDword(L"Config", L"isBroadcastEnable"), 1u);
    EXPECT_EQ(ReadBinary(L"Config", L"BroadcastAddress"), (std::vector<uint8_t>{192, 168, 77, 255}));

    // A new run shows what the last one stored.
    page = StartAndOpenPage(1, IDC_BC_LIST);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Checked(page, IDC_BC_ENABLE));
    EXPECT_EQ(ListTexts(::GetDlgItem(page, IDC_BC_LIST)), std::vector<std::wstring>{L"192.168.77.255"});
    CloseSheet(IDCANCEL);
}

TEST_F(SettingsSheetTest, StartWithWindowsBoxCreatesAndRemovesTheShortcut) {
    for (const bool create : {true, false}) {
        SCOPED_TRACE(create ? "tick" : "untick");
        HWND page = create ? StartAndOpenPage(2, IDC_OPT_STARTUP) : OpenPage(2, IDC_OPT_STARTUP);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Checked(page, IDC_OPT_STARTUP), !create);
        ASSERT_TRUE(e2e::PressButton(page, IDC_OPT_STARTUP));
        ASSERT_TRUE(e2e::WaitUntil([&] { return Checked(page, IDC_OPT_STARTUP) == create; }));
        CloseSheet(IDOK);
        // On disk at once, not at the next save.
        EXPECT_EQ(Exists(shortcut_), create);
    }
}

// Quit from the tray while the sheet is open: the sheet closes as Cancel would and the
// program ends.
TEST_F(SettingsSheetTest, QuitWhileTheSheetIsOpenClosesItAndEnds) {
    HWND page = StartAndOpenPage(2, IDC_OPT_AUTOCONNECT);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(e2e::PressButton(page, IDC_OPT_AUTOCONNECT));
    ASSERT_TRUE(e2e::WaitUntil([&] { return Checked(page, IDC_OPT_AUTOCONNECT); }));
    QuitAndWait();
    EXPECT_EQ(settings_.ReadDword(L"Config", L"isAutoConnectSetting"), 0u) << "the sheet's change was cancelled";
}

// Wine's own Native Wifi sees no wireless adapter.
TEST_F(SettingsSheetTest, PlainWineShowsNoWirelessNetwork) {
    ASSERT_TRUE(plain_.Clear());
    ASSERT_TRUE(plain_.WriteDword(L"Config", L"isMinimizeOnBoot", 0));
    ASSERT_TRUE(plain_.WriteDword(L"Config", L"isAutoConnectSetting", 0));
    tandrel_ =
        &Start(kPlainProgram, {{L"KOVREL_SCENARIO", scenario_}, {L"KOVREL_CALL_LOG", callLog_}, {L"TANDREL_TEST_PC", L""}});
    main_ = e2e::tandrel::WaitForMainWindow(tandrel_->id());
    ASSERT_NE(main_, nullptr);
    // The button opens the sheet once the first search has ended.
    ASSERT_TRUE(e2e::tandrel::WaitForFilledList(main_));
    HWND page = OpenPage(0, IDC_EC_MESSAGE);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(e2e::WaitUntil([&] { return Shown(page, IDC_EC_MESSAGE); }));
    EXPECT_EQ(e2e::ControlText(page, IDC_EC_MESSAGE), L"There is no wireless network");
    EXPECT_FALSE(Shown(page, IDC_EC_USE));
    CloseSheet(IDCANCEL);
}

// The page lists the made-up adapter's networks with their pictures; OK stores the
// choice, which the toolbar's apply and cancel buttons then switch to and back.
TEST_F(SettingsSheetTest, MadeUpWifiAdapterGetsItsEasyConnection) {
    HWND page = StartAndOpenPage(0, IDC_EC_USE);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(e2e::WaitUntil([&] { return Shown(page, IDC_EC_USE); })) << "the scan never came";
    EXPECT_FALSE(Shown(page, IDC_EC_ADAPTER_COMBO)) << "one wireless adapter";
    EXPECT_EQ(e2e::ControlText(page, IDC_EC_GROUP), L"Wi-Fi");
    EXPECT_EQ(e2e::ControlText(page, IDC_EC_DESCRIPTION), L"Made-up Wireless LAN Adapter");
    EXPECT_EQ(e2e::ControlText(page, IDC_EC_CURRENT), L"home");
    EXPECT_FALSE(Checked(page, IDC_EC_USE));
    EXPECT_FALSE(e2e::ToolbarButtonEnabled(Toolbar(), ID_EASYCONNECT_APPLY));

    ASSERT_TRUE(e2e::PressButton(page, IDC_EC_USE));
    HWND networks = ::GetDlgItem(page, IDC_EC_NETWORK_COMBO);
    ASSERT_TRUE(e2e::WaitUntil([&] { return ::IsWindowVisible(networks) != FALSE; }));
    // Each network with the picture of its signal level: 70, 55 and 30 of 100.
    EXPECT_THAT(e2e::tandrel::ComboExItems(networks),
                testing::Optional(ElementsAre(ComboItem{L"home", 4}, ComboItem{L"Office-5G", 3}, ComboItem{L"cafe", 2})));
    e2e::SendBounded(networks, CB_SETCURSEL, 1, 0);
    ::PostMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_EC_NETWORK_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(networks));
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::ControlText(page, IDC_EC_TARGET) == L"Office-5G"; }));

    CloseSheet(IDOK);
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::ToolbarButtonEnabled(Toolbar(), ID_EASYCONNECT_APPLY); }))
        << "the choice is pending";
    EXPECT_FALSE(e2e::ToolbarButtonEnabled(Toolbar(), ID_EASYCONNECT_CANCEL));

    // Applying switches the made-up adapter to the chosen network, with the progress
    // window saying so meanwhile; cancelling switches it back.
    struct Switch {
        const char* what;
        int button;
        const wchar_t* progress;
        const wchar_t* destination;
        bool cancelAfter;
    } switches[] = {
        {"apply", ID_EASYCONNECT_APPLY, L"Running easy-connection setting", L"Office-5G", true},
        {"cancel", ID_EASYCONNECT_CANCEL, L"Canceling easy-connection setting", L"home", false},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(e2e::ClickToolbarButton(Toolbar(), s.button));
        const auto progress = e2e::WaitForDialog(tandrel_->id(), IDC_CONNECT_ANIMATION, {main_});
        ASSERT_TRUE(progress) << "no progress window";
        EXPECT_EQ(ProgressText(progress->window), s.progress);
        EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(progress->window); })) << "the switch did not end";
        EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::ControlText(main_, IDC_MAIN_DESTINATION) == s.destination; }));
        EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::ToolbarButtonEnabled(Toolbar(), ID_EASYCONNECT_CANCEL) == s.cancelAfter; }));
    }

    QuitAndWait();
    EXPECT_EQ(ReadString(L"Connect", L"friendlyName0"), L"Wi-Fi");
    EXPECT_EQ(ReadString(L"Connect", L"network0"), L"Office-5G");
}

}  // namespace
}  // namespace e2e_app
