// The main dialog's side of the settings sheet: toolbar 303 only while the worker is
// idle, system-menu item 32 always, one sheet at a time with the dialog disabled, and
// the apply button brought in line with the choice the sheet stored.
#include "app/AppMessages.h"
#include "app/PropPageConnect.h"
#include "app/TandrelDlg.h"
#include "app/res/resource.h"
#include "core/settings/AppSettings.h"
#include "tests/app/settings/SheetTestSupport.h"
#include "tests/framework/RecordingTrayApi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;

constexpr wchar_t kSettingsKey[] = L"Software\\Corvell\\settings_sheet_tests";
// The sheet's Apply button, which a sheet without PSH_NOAPPLYNOW shows.
constexpr int kApplyButton = 0x3021;

// The main dialog with a worker whose thread never runs: the set-up's first search
// leaves it busy until the test says otherwise.
class TestableDlg : public CTandrelDlg {
public:
    using CTandrelDlg::SettingSheet;
    using CTandrelDlg::ToolBar;
    using CTandrelDlg::Worker;

protected:
    std::unique_ptr<CCommandThread> CreateWorker() override { return std::make_unique<CCommandThread>(); }
};

// Runs a script inside the loop of the dialog's settings sheet once it shows; the
// script ends the sheet. Disarmed when it goes, whether a sheet showed or not.
class SheetWatch {
public:
    using Script = std::function<void(HWND sheet)>;

    SheetWatch(TestableDlg& dialog, Script script) : dialog_(dialog), script_(std::move(script)) {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 10, Fire);
    }
    ~SheetWatch() {
        if (timer_) ::KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    SheetWatch(const SheetWatch&) = delete;
    SheetWatch& operator=(const SheetWatch&) = delete;

    bool ran = false;

private:
    static void CALLBACK Fire(HWND, UINT, UINT_PTR, DWORD) {
        SheetWatch* self = current_;
        if (!self || !self->dialog_.SettingSheet || !self->dialog_.SettingSheet->Handle()) return;
        ::KillTimer(nullptr, self->timer_);
        self->timer_ = 0;
        self->ran = true;
        self->script_(self->dialog_.SettingSheet->Handle());
    }

    static inline SheetWatch* current_ = nullptr;
    TestableDlg& dialog_;
    Script script_;
    UINT_PTR timer_ = 0;
};

std::vector<std::wstring> Tabs(HWND sheet) {
    HWND tabs = reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    std::vector<std::wstring> texts;
    for (int i = 0; i < static_cast<int>(::SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)); ++i) {
        wchar_t text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        ::SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        texts.push_back(text);
    }
    return texts;
}

// A menu's own loop runs this thread's timers: this one closes a menu once it shows.
bool menuShown = false;
void CALLBACK CloseMenuOnceShown(HWND, UINT, UINT_PTR, DWORD) {
    HWND menu = ::FindWindowW(L"#32768", nullptr);
    if (!menu || !::IsWindowVisible(menu)) return;
    menuShown = true;
    ::EndMenu();
}

bool ButtonShown(HWND sheet, int id) {
    HWND button = ::GetDlgItem(sheet, id);
    return button && (::GetWindowLongPtrW(button, GWL_STYLE) & WS_VISIBLE) != 0;
}

class SettingSheetTest : public testing::Test {
protected:
    void SetUp() override {
        UseMadeUpPc();
        AppSettings& settings = AppSettings::GetInstance();
        settings.SetProfile(RegistryProfile(HKEY_CURRENT_USER, kSettingsKey));
        settings.isResident = 1;
        settings.isMinimizeOnBoot = 0;
        settings.easyConnectInForce = 0;
        settings.easyConnectList.clear();
        ASSERT_TRUE(dialog.Create(IDD_TANDREL_DIALOG, nullptr));
        ASSERT_NE(dialog.Worker, nullptr);
    }
    void TearDown() override {
        if (dialog.Handle()) ::DestroyWindow(dialog.Handle());
        {
            CAdapterList& list = CAdapterList::GetInstance();
            std::lock_guard guard(list.Lock());
            list.adapters.clear();
        }
        AppSettings::GetInstance().easyConnectList.clear();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    }

    void Toolbar303() { dialog.Send(WM_COMMAND, MAKEWPARAM(ID_SETTINGS, BN_CLICKED)); }
    void SystemMenu32() { dialog.Send(WM_SYSCOMMAND, IDM_SETTING); }
    void BeIdle() { dialog.Worker->PendingCommand.store(0); }

    RecordingTrayApi tray;
    ScopedTrayApi trayGuard{tray};
    TestableDlg dialog;
};

TEST_F(SettingSheetTest, Toolbar303WaitsForAnIdleWorkerAndTheSystemMenuDoesNot) {
    ASSERT_NE(dialog.Worker->PendingCommand.load(), 0) << "the first search is still pending";
    {
        SheetWatch watch(dialog, [](HWND sheet) { ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); });
        Toolbar303();
        EXPECT_FALSE(watch.ran) << "no sheet while the worker is busy";
    }
    {
        SheetWatch watch(dialog, [&](HWND sheet) {
            EXPECT_EQ(::GetWindow(sheet, GW_OWNER), dialog.Handle());
            EXPECT_FALSE(dialog.IsEnabled()) << "the main dialog takes no input meanwhile";
            EXPECT_EQ(framework::Window(sheet).Text(), L"Tandrel setting");
            EXPECT_THAT(Tabs(sheet), ElementsAre(L"Easy connection", L"Device search", L"Application"));
            HWND tabs = reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
            EXPECT_EQ(::SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
            EXPECT_TRUE(ButtonShown(sheet, IDOK));
            EXPECT_TRUE(ButtonShown(sheet, IDCANCEL));
            EXPECT_FALSE(ButtonShown(sheet, kApplyButton));
            EXPECT_FALSE(ButtonShown(sheet, IDHELP));
            // A second request while the sheet runs opens no second one.
            SystemMenu32();
            ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        SystemMenu32();
        EXPECT_TRUE(watch.ran);
    }
    EXPECT_EQ(dialog.SettingSheet, nullptr);
    EXPECT_TRUE(dialog.IsEnabled());

    BeIdle();
    SheetWatch watch(dialog, [](HWND sheet) { ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); });
    Toolbar303();
    EXPECT_TRUE(watch.ran);
}

// The tray sends its click; one that comes while the sheet's page waits for DataLock is
// handled inside that wait, where no menu may open. The menu opens once the wait is
// over instead of never.
TEST_F(SettingSheetTest, TrayMenuClickedWhileThePageWaitsForDataLockStillOpens) {
    menuShown = false;
    SheetWatch watch(dialog, [&](HWND sheet) {
        HWND page = reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        EXPECT_EQ(dialog.Worker->ScanRequest.load(), 1);
        framework::Event held(true, false);
        // The worker's poll holds the lock while the user right-clicks the tray icon.
        std::thread tray([&] {
            dialog.Worker->DataLock.Lock();
            held.Set();
            DWORD_PTR result = 0;
            ::SendMessageTimeoutW(dialog.Handle(), WM_TRAY_NOTIFY, 0, WM_RBUTTONDOWN, SMTO_NORMAL, 5000, &result);
            dialog.Worker->DataLock.Unlock();
        });
        held.Wait();
        dialog.Worker->ScanRequest.store(0);
        // The page's next look at the scan, which fills it under DataLock.
        ::SendMessageW(page, WM_TIMER, CPropPageConnect::kScanTimer, 0);
        tray.join();
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, CloseMenuOnceShown);
        EXPECT_TRUE(PumpUntil([] { return menuShown; }, 5000)) << "the tray menu never opened";
        ::KillTimer(nullptr, timer);
        ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    SystemMenu32();
    EXPECT_TRUE(watch.ran);
}

// OK on the first page alone: the pages never opened take nothing, so the options and
// addresses stay as they were.
TEST_F(SettingSheetTest, OkTouchesOnlyThePagesOpened) {
    AppSettings& settings = AppSettings::GetInstance();
    settings.isBroadcastEnable = 1;
    settings.BroadcastAddress = {0xFF00A8C0};
    settings.isAutoConnectSetting = 1;
    BeIdle();
    SheetWatch watch(dialog, [](HWND sheet) { ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); });
    Toolbar303();
    EXPECT_TRUE(watch.ran);
    EXPECT_EQ(settings.isBroadcastEnable, 1);
    EXPECT_EQ(settings.BroadcastAddress, std::vector<uint32_t>{0xFF00A8C0});
    EXPECT_EQ(settings.isAutoConnectSetting, 1);
    EXPECT_EQ(settings.isResident, 1);
}

// The worker reports nothing new after a new easy-connection choice (its adapters are as
// they were), so the apply button follows the choice when the sheet closes.
TEST_F(SettingSheetTest, OkBringsTheApplyButtonInLineWithTheNewChoice) {
    {
        CAdapterList& list = CAdapterList::GetInstance();
        std::lock_guard guard(list.Lock());
        CLanAdapter wifi;
        wifi.name = L"Wi-Fi";
        wifi.isWireless = 1;
        wifi.currentProfile = L"home";
        for (const wchar_t* ssid : {L"home", L"Office-5G"}) {
            CAvailableNetwork network;
            network.ssidText = ssid;
            wifi.networks.push_back(network);
        }
        list.adapters = {wifi};
    }
    BeIdle();
    ASSERT_FALSE(dialog.ToolBar.IsButtonEnabled(ID_EASYCONNECT_APPLY));
    SheetWatch watch(dialog, [&](HWND sheet) {
        HWND page = reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        // The worker's scan.
        EXPECT_EQ(dialog.Worker->ScanRequest.load(), 1);
        dialog.Worker->ScanRequest.store(0);
        EXPECT_TRUE(PumpUntil([&] { return Shown(page, IDC_EC_USE); }, 10000));
        Click(page, IDC_EC_USE);
        ::SendMessageW(::GetDlgItem(page, IDC_EC_NETWORK_COMBO), CB_SETCURSEL, 1, 0);
        Command(page, IDC_EC_NETWORK_COMBO, CBN_SELCHANGE);
        ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    Toolbar303();
    EXPECT_TRUE(watch.ran);
    EXPECT_THAT(AppSettings::GetInstance().easyConnectList, ElementsAre(S_EASYCONNECT{L"Wi-Fi", L"Office-5G"}));
    EXPECT_TRUE(dialog.ToolBar.IsButtonEnabled(ID_EASYCONNECT_APPLY));
}

}  // namespace
