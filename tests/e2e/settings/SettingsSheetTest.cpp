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

bool ToolbarButtonEnabled(HWND main, int command) {
    const auto buttons = e2e::ToolbarButtons(::GetDlgItem(main, e2e::tandrel::kToolbarId));
    if (!buttons) return false;
    for (const e2e::ToolbarButton& b : *buttons) {
        if (b.command == command && !b.separator) return b.enabled;
    }
    return false;
}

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

    // Starts TandrelTest.exe and opens its sheet from the toolbar.
    HWND StartAndOpenSheet(e2e::ChildProcess*& tandrel, HWND& main) {
        main = StartAndWaitForRows(tandrel);
        if (!main) return nullptr;
        HWND sheet = e2e::tandrel::OpenSettingsFromToolbar(main);
        EXPECT_NE(sheet, nullptr) << "no settings sheet";
        return sheet;
    }
    // Presses a button of the sheet and waits until it has gone.
    void Close(HWND sheet, int button) {
        ASSERT_TRUE(e2e::PressButton(sheet, button));
        EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(sheet); }));
    }
    void QuitAndWait(e2e::ChildProcess& tandrel) {
        ASSERT_TRUE(e2e::tandrel::QuitThroughTray(tandrel.id()));
        EXPECT_TRUE(tandrel.WaitForExit(e2e::kDefaultWaitMs)) << "the program did not end";
    }

    std::wstring shortcut_;
    e2e::ProgramSettings plain_{kPlainSettingsName};
};

TEST_F(SettingsSheetTest, ToolbarOpensThreeTabsOverADisabledMainDialog) {
    e2e::ChildProcess* tandrel = nullptr;
    HWND main = nullptr;
    HWND sheet = StartAndOpenSheet(tandrel, main);
    ASSERT_NE(sheet, nullptr);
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
    EXPECT_FALSE(::IsWindowEnabled(main)) << "the main dialog takes no input while the sheet is open";

    Close(sheet, IDCANCEL);
    EXPECT_TRUE(e2e::WaitUntil([&] { return ::IsWindowEnabled(main) != FALSE; }));
    EXPECT_TRUE(tandrel->running());
}

TEST_F(SettingsSheetTest, AddressIsListedRefusedTwiceAndKeptAcrossARestart) {
    e2e::ChildProcess* tandrel = nullptr;
    HWND main = nullptr;
    HWND sheet = StartAndOpenSheet(tandrel, main);
    ASSERT_NE(sheet, nullptr);
    HWND page = e2e::tandrel::ShowSettingsPage(sheet, 1, IDC_BC_LIST);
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
    const auto box = e2e::WaitForDialog(tandrel->id(), e2e::kMessageBoxTextId, {main, sheet});
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, L"This IP address already exist.");
    EXPECT_EQ(box->caption, L"TandrelTest");
    ASSERT_TRUE(e2e::PressButton(box->window, IDOK));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(box->window); }));

    // Nothing typed: refused as well.
    ASSERT_TRUE(e2e::PressButton(page, IDC_BC_ADD));
    const auto blank = e2e::WaitForDialog(tandrel->id(), e2e::kMessageBoxTextId, {main, sheet});
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->text, L"Enter an IP address other than 0.0.0.0.");
    ASSERT_TRUE(e2e::PressButton(blank->window, IDOK));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(blank->window); }));
    EXPECT_EQ(ListTexts(list), std::vector<std::wstring>{L"192.168.77.255"});

    Close(sheet, IDOK);
    QuitAndWait(*tandrel);
    EXPECT_EQ(settings_.ReadDword(L"Config", L"isBroadcastEnable"), 1u);
    EXPECT_EQ(ReadBinary(L"Config", L"BroadcastAddress"), (std::vector<uint8_t>{192, 168, 77, 255}));

    // A new run shows what the last one stored.
    sheet = StartAndOpenSheet(tandrel, main);
    ASSERT_NE(sheet, nullptr);
    page = e2e::tandrel::ShowSettingsPage(sheet, 1, IDC_BC_LIST);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Checked(page, IDC_BC_ENABLE));
    EXPECT_EQ(ListTexts(::GetDlgItem(page, IDC_BC_LIST)), std::vector<std::wstring>{L"192.168.77.255"});
    Close(sheet, IDCANCEL);
}

TEST_F(SettingsSheetTest, StartWithWindowsBoxCreatesAndRemovesTheShortcut) {
    e2e::ChildProcess* tandrel = nullptr;
    HWND main = nullptr;
    for (const bool create : {true, false}) {
        SCOPED_TRACE(create ? "tick" : "untick");
        HWND sheet = create ? StartAndOpenSheet(tandrel, main) : e2e::tandrel::OpenSettingsFromToolbar(main);
        ASSERT_NE(sheet, nullptr);
        HWND page = e2e::tandrel::ShowSettingsPage(sheet, 2, IDC_OPT_STARTUP);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Checked(page, IDC_OPT_STARTUP), !create);
        ASSERT_TRUE(e2e::PressButton(page, IDC_OPT_STARTUP));
        ASSERT_TRUE(e2e::WaitUntil([&] { return Checked(page, IDC_OPT_STARTUP) == create; }));
        Close(sheet, IDOK);
        // On disk at once, not at the next save.
        EXPECT_EQ(Exists(shortcut_), create);
    }
}

// Quit from the tray while the sheet is open: the sheet closes as Cancel would and the
// program ends.
TEST_F(SettingsSheetTest, QuitWhileTheSheetIsOpenClosesItAndEnds) {
    e2e::ChildProcess* tandrel = nullptr;
    HWND main = nullptr;
    HWND sheet = StartAndOpenSheet(tandrel, main);
    ASSERT_NE(sheet, nullptr);
    HWND page = e2e::tandrel::ShowSettingsPage(sheet, 2, IDC_OPT_AUTOCONNECT);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(e2e::PressButton(page, IDC_OPT_AUTOCONNECT));
    ASSERT_TRUE(e2e::WaitUntil([&] { return Checked(page, IDC_OPT_AUTOCONNECT); }));
    QuitAndWait(*tandrel);
    EXPECT_EQ(settings_.ReadDword(L"Config", L"isAutoConnectSetting"), 0u) << "the sheet's change was cancelled";
}

// Wine's own Native Wifi sees no wireless adapter.
TEST_F(SettingsSheetTest, PlainWineShowsNoWirelessNetwork) {
    ASSERT_TRUE(plain_.Clear());
    ASSERT_TRUE(plain_.WriteDword(L"Config", L"isMinimizeOnBoot", 0));
    ASSERT_TRUE(plain_.WriteDword(L"Config", L"isAutoConnectSetting", 0));
    e2e::ChildProcess& tandrel =
        Start(kPlainProgram, {{L"KOVREL_SCENARIO", scenario_}, {L"KOVREL_CALL_LOG", callLog_}, {L"TANDREL_TEST_PC", L""}});
    HWND main = e2e::tandrel::WaitForMainWindow(tandrel.id());
    ASSERT_NE(main, nullptr);
    // The button opens the sheet once the first search has ended.
    ASSERT_TRUE(e2e::tandrel::WaitForFilledList(main));
    HWND sheet = e2e::tandrel::OpenSettingsFromToolbar(main);
    ASSERT_NE(sheet, nullptr);
    HWND page = e2e::tandrel::ShowSettingsPage(sheet, 0, IDC_EC_MESSAGE);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(e2e::WaitUntil([&] { return Shown(page, IDC_EC_MESSAGE); }));
    EXPECT_EQ(e2e::ControlText(page, IDC_EC_MESSAGE), L"There is no wireless network");
    EXPECT_FALSE(Shown(page, IDC_EC_USE));
    Close(sheet, IDCANCEL);
}

// The page lists the made-up adapter's networks with their pictures; OK stores the
// choice, which the toolbar's apply and cancel buttons then switch to and back.
TEST_F(SettingsSheetTest, MadeUpWifiAdapterGetsItsEasyConnection) {
    e2e::ChildProcess* tandrel = nullptr;
    HWND main = nullptr;
    HWND sheet = StartAndOpenSheet(tandrel, main);
    ASSERT_NE(sheet, nullptr);
    HWND page = e2e::tandrel::ShowSettingsPage(sheet, 0, IDC_EC_USE);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(e2e::WaitUntil([&] { return Shown(page, IDC_EC_USE); })) << "the scan never came";
    EXPECT_FALSE(Shown(page, IDC_EC_ADAPTER_COMBO)) << "one wireless adapter";
    EXPECT_EQ(e2e::ControlText(page, IDC_EC_GROUP), L"Wi-Fi");
    EXPECT_EQ(e2e::ControlText(page, IDC_EC_DESCRIPTION), L"Made-up Wireless LAN Adapter");
    EXPECT_EQ(e2e::ControlText(page, IDC_EC_CURRENT), L"home");
    EXPECT_FALSE(Checked(page, IDC_EC_USE));
    EXPECT_FALSE(ToolbarButtonEnabled(main, ID_EASYCONNECT_APPLY));

    ASSERT_TRUE(e2e::PressButton(page, IDC_EC_USE));
    HWND networks = ::GetDlgItem(page, IDC_EC_NETWORK_COMBO);
    ASSERT_TRUE(e2e::WaitUntil([&] { return ::IsWindowVisible(networks) != FALSE; }));
    // Each network with the picture of its signal level: 70, 55 and 30 of 100.
    EXPECT_THAT(e2e::tandrel::ComboExItems(networks),
                testing::Optional(ElementsAre(ComboItem{L"home", 4}, ComboItem{L"Office-5G", 3}, ComboItem{L"cafe", 2})));
    e2e::SendBounded(networks, CB_SETCURSEL, 1, 0);
    ::PostMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_EC_NETWORK_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(networks));
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::ControlText(page, IDC_EC_TARGET) == L"Office-5G"; }));

    Close(sheet, IDOK);
    EXPECT_TRUE(e2e::WaitUntil([&] { return ToolbarButtonEnabled(main, ID_EASYCONNECT_APPLY); }))
        << "the choice is pending";
    EXPECT_FALSE(ToolbarButtonEnabled(main, ID_EASYCONNECT_CANCEL));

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
    HWND toolbar = ::GetDlgItem(main, e2e::tandrel::kToolbarId);
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(e2e::ClickToolbarButton(toolbar, s.button));
        const auto progress = e2e::WaitForDialog(tandrel->id(), IDC_CONNECT_ANIMATION, {main});
        ASSERT_TRUE(progress) << "no progress window";
        EXPECT_EQ(ProgressText(progress->window), s.progress);
        EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(progress->window); })) << "the switch did not end";
        EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::ControlText(main, IDC_MAIN_DESTINATION) == s.destination; }));
        EXPECT_TRUE(e2e::WaitUntil([&] { return ToolbarButtonEnabled(main, ID_EASYCONNECT_CANCEL) == s.cancelAfter; }));
    }

    QuitAndWait(*tandrel);
    EXPECT_EQ(ReadString(L"Connect", L"friendlyName0"), L"Wi-Fi");
    EXPECT_EQ(ReadString(L"Connect", L"network0"), L"Office-5G");
}

}  // namespace
}  // namespace e2e_app
