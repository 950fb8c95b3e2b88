#include "app/AppMessages.h"
#include "app/SingleInstance.h"
#include "app/res/resource.h"
#include "base/DebugOut.h"
#include "core/settings/AppSettings.h"
#include "core/settings/ProgramFile.h"
#include "framework/Window.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/app/RecordingInstanceApi.h"
#include "tests/core/wifi/FakeFaultsFailTests.h"
#include "tests/framework/RecordingTrayApi.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <dbt.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Corvell\\app_tests_main_dialog";

class MainDialogTest : public testing::Test {
protected:
    RecordingTrayApi tray;
    ScopedTrayApi trayGuard{tray};
    TestableDlg dialog;

    void SetUp() override {
        UseMadeUpPc();
        UseTestSettings(kSettingsKey);
        ClearModel();
    }
    void TearDown() override {
        if (dialog.Handle()) ::DestroyWindow(dialog.Handle());
        ClearModel();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    }

    void Open() { ASSERT_TRUE(dialog.Create(IDD_TANDREL_DIALOG, nullptr)); }
    void Update(WPARAM what = 1, LPARAM easyConnect = 0) { dialog.Send(WM_THREAD_UPDATE, what, easyConnect); }
    bool Visible(int id) const { return (::GetWindowLongPtrW(dialog.Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
    bool ButtonEnabled(int command) const { return dialog.ToolBar.IsButtonEnabled(command); }
    framework::ComboBox Box() const { return framework::ComboBox(dialog.Item(IDC_MAIN_ADAPTER_COMBO)); }
    std::vector<std::wstring> BoxItems() const {
        std::vector<std::wstring> items;
        for (int i = 0; i < Box().Count(); ++i) items.push_back(Box().TextAt(i));
        return items;
    }
};

TEST_F(MainDialogTest, SetUpGivesTheWindowItsNameIconsMenuAndButtons) {
    Open();
    const std::wstring caption = dialog.Text();
    EXPECT_EQ(caption, L"Tandrel  (Version1.0.8)");
    EXPECT_EQ(dialog.Property(L"Tandrel"), reinterpret_cast<HANDLE>(1));
    EXPECT_EQ(dialog.ExStyle() & WS_EX_APPWINDOW, 0);

    ASSERT_EQ(tray.Messages(), std::vector<DWORD>{NIM_ADD});
    const NOTIFYICONDATAW& icon = tray.calls[0].data;
    EXPECT_EQ(icon.cbSize, 976u);
    EXPECT_EQ(icon.hWnd, dialog.Handle());
    EXPECT_EQ(icon.uID, 0u);
    EXPECT_EQ(icon.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(icon.uCallbackMessage, WM_TRAY_NOTIFY);
    EXPECT_NE(icon.hIcon, nullptr);
    EXPECT_STREQ(icon.szTip, L"Tandrel");

    HMENU system = ::GetSystemMenu(dialog.Handle(), FALSE);
    wchar_t text[64] = {};
    ASSERT_GT(::GetMenuStringW(system, IDM_ABOUTBOX, text, 64, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, L"Version & &Authoer...");
    ASSERT_GT(::GetMenuStringW(system, IDM_SETTING, text, 64, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, L"&Setting...");
    ASSERT_GT(::GetMenuStringW(system, IDM_EXIT, text, 64, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, L"&Exit");

    ASSERT_TRUE(dialog.ToolBar);
    EXPECT_EQ(dialog.ToolBar.ButtonCount(), 8);
    const SIZE button = dialog.ToolBar.ButtonSize();
    EXPECT_EQ(button.cx, 47);
    EXPECT_EQ(button.cy, 46);
    EXPECT_NE(dialog.ToolBar.DisabledImageList(), nullptr);
    struct Expected {
        int command;
        bool enabled;
    };
    for (const Expected& e : {Expected{ID_EASYCONNECT_APPLY, false}, Expected{ID_EASYCONNECT_CANCEL, false},
                              Expected{ID_SEARCH_AGAIN, true}, Expected{ID_SHOW_PROPERTY, false},
                              Expected{ID_SETTINGS, true}, Expected{ID_SHOW_HELP, true}}) {
        EXPECT_EQ(ButtonEnabled(e.command), e.enabled) << e.command;
    }
}

// The tray icon is the program's only face. Windows gives a visible top-level window
// without an owner a taskbar button whatever its extended style (Wine shows none either
// way, so the structure is what is checked): the window runs owned by a window of the
// program that is never shown. Owned, it is still a top-level window, which a second
// start finds by its property.
TEST_F(MainDialogTest, RunsOwnedByAWindowOfItsOwnThatIsNeverShown) {
    // What the window and its owner show while the window runs.
    struct Seen {
        HWND window = nullptr;
        LONG_PTR exStyle = 0;
        HWND foundBySecondStart = nullptr;
        HWND owner = nullptr;
        DWORD ownerThread = 0;
        HWND ownerParent = nullptr;
        HWND ownersOwner = nullptr;
        LONG_PTR ownerStyle = 0;
        std::wstring ownerTitle;
        LRESULT ownerIcon = 0;
        bool outlivesTheOwnersClose = false;
    };
    std::optional<Seen> seen;
    bool ownerShown = false;
    {
        ThreadTicker ticker([&] {
            if (!dialog.Handle() || !dialog.IsVisible()) return;
            const HWND owner = ::GetWindow(dialog.Handle(), GW_OWNER);
            ownerShown = ownerShown || (owner && ::IsWindowVisible(owner));
            if (seen) return;
            seen = Seen{dialog.Handle(),
                        dialog.ExStyle(),
                        FindInstanceWindow(),
                        owner,
                        ::GetWindowThreadProcessId(owner, nullptr),
                        ::GetAncestor(owner, GA_PARENT),
                        ::GetWindow(owner, GW_OWNER),
                        ::GetWindowLongPtrW(owner, GWL_STYLE),
                        framework::Window(owner).Text(),
                        ::SendMessageW(owner, WM_GETICON, ICON_BIG, 0)};
            // A close sent to every window of the process (as some tools do) reaches the
            // window's own handling, not the owner's destruction of it.
            ::SendMessageW(owner, WM_CLOSE, 0, 0);
            seen->outlivesTheOwnersClose = ::IsWindow(seen->window) && ::IsWindow(owner);
            dialog.Post(WM_SYSCOMMAND, IDM_EXIT);
        });
        EXPECT_EQ(dialog.Run(), 1);
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->exStyle & WS_EX_APPWINDOW, 0);
    EXPECT_EQ(seen->foundBySecondStart, seen->window);
    ASSERT_NE(seen->owner, nullptr);
    EXPECT_EQ(seen->ownerThread, ::GetCurrentThreadId());
    EXPECT_EQ(seen->ownerParent, ::GetDesktopWindow()) << "a real top-level window, not a message-only one";
    EXPECT_EQ(seen->ownersOwner, nullptr);
    EXPECT_EQ(seen->ownerStyle & (WS_VISIBLE | WS_CHILD), 0);
    // Windows' screen of the programs that hold up a session end lists the windows
    // still to answer, each by its title and icon, the owner among them.
    EXPECT_EQ(seen->ownerTitle, GetApplicationTitle());
    EXPECT_NE(seen->ownerIcon, 0);
    EXPECT_TRUE(seen->outlivesTheOwnersClose);
    EXPECT_FALSE(ownerShown);
    EXPECT_FALSE(::IsWindow(seen->owner)) << "gone with the run";
}

TEST_F(MainDialogTest, PanelFollowsTheWirelessAdapters) {
    Open();
    PutModel({});
    Update();
    EXPECT_EQ(dialog.WlanPanelState, 1);
    EXPECT_TRUE(Visible(IDC_MAIN_NO_WIRELESS));
    EXPECT_EQ(dialog.ItemText(IDC_MAIN_NO_WIRELESS), L"There is no wireless network");
    EXPECT_FALSE(Visible(IDC_MAIN_ADAPTER_COMBO));

    PutModel({}, {{L"Air", 9, L""}, {L"Lab", 82, L"lab"}});
    Update();
    EXPECT_EQ(dialog.WlanPanelState, 2);
    EXPECT_FALSE(Visible(IDC_MAIN_NO_WIRELESS));
    EXPECT_TRUE(Visible(IDC_MAIN_ADAPTER_COMBO));
    EXPECT_TRUE(Visible(IDC_MAIN_SIGNAL));
    EXPECT_EQ(BoxItems(), (std::vector<std::wstring>{L"Air", L"Lab"}));
    EXPECT_EQ(Box().Selection(), 0);
    EXPECT_EQ(dialog.ItemText(IDC_MAIN_ADAPTER_DESCRIPTION), L"Air card");
    EXPECT_EQ(dialog.ItemText(IDC_MAIN_DESTINATION), L"Not connected");
    EXPECT_EQ(dialog.SignalPicture.index, 0);
    EXPECT_TRUE(dialog.AdapterShown);

    Box().Select(1);
    dialog.Send(WM_COMMAND, MAKEWPARAM(IDC_MAIN_ADAPTER_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Box().Handle()));
    EXPECT_EQ(dialog.ItemText(IDC_MAIN_DESTINATION), L"lab");
    EXPECT_EQ(dialog.SignalPicture.index, 5);

    // The first adapter goes: the later names move up.
    PutModel({}, {{L"Lab", 46, L"lab"}});
    Update();
    EXPECT_EQ(BoxItems(), std::vector<std::wstring>{L"Lab"});
    EXPECT_EQ(Box().Selection(), 0);
    EXPECT_EQ(dialog.SignalPicture.index, 3);

    PutModel({});
    Update();
    EXPECT_EQ(dialog.WlanPanelState, 1);
    EXPECT_FALSE(Visible(IDC_MAIN_ADAPTER_COMBO));
}

TEST_F(MainDialogTest, BoxPositionPastTheWirelessAdaptersShowsTheListsLastAdapter) {
    Open();
    PutModel({}, {{L"Air", 9, L""}, {L"Lab", 82, L"lab"}});
    Update();
    ASSERT_EQ(BoxItems(), (std::vector<std::wstring>{L"Air", L"Lab"}));
    {
        // "Lab", the list's last adapter, stops being wireless before the box follows.
        CAdapterList& list = CAdapterList::GetInstance();
        std::lock_guard guard(list.Lock());
        list.adapters.back().isWireless = 0;
    }
    Box().Select(1);
    dialog.Send(WM_COMMAND, MAKEWPARAM(IDC_MAIN_ADAPTER_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Box().Handle()));
    EXPECT_EQ(dialog.ItemText(IDC_MAIN_ADAPTER_DESCRIPTION), L"Lab card");
    EXPECT_EQ(dialog.ItemText(IDC_MAIN_DESTINATION), L"lab");
    EXPECT_EQ(dialog.SignalPicture.index, 5);
}

// Windows names a connected adapter's network only with the user's location consent;
// without it the adapter is still connected, not "Not connected".
TEST_F(MainDialogTest, ConnectedAdapterWhoseNetworkNameIsWithheldIsShownConnected) {
    Open();
    PutModel({}, {{L"Air", 60, L""}, {L"Lab", 0, L""}});
    {
        CAdapterList& list = CAdapterList::GetInstance();
        std::lock_guard guard(list.Lock());
        list.adapters[1].connectedNameWithheld = 1;
    }
    Update();
    ASSERT_EQ(BoxItems(), (std::vector<std::wstring>{L"Air", L"Lab"}));
    EXPECT_EQ(dialog.ItemText(IDC_MAIN_DESTINATION), L"Connected (the name needs location access)");

    Box().Select(1);
    dialog.Send(WM_COMMAND, MAKEWPARAM(IDC_MAIN_ADAPTER_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Box().Handle()));
    EXPECT_EQ(dialog.ItemText(IDC_MAIN_DESTINATION), L"Not connected");
}

TEST_F(MainDialogTest, UpdateWithoutChangeLeavesBoxAndListAlone) {
    Open();
    PutModel({{MakeUnit(1, 31), {ModelDevice("One", 8)}}}, {{L"Air", 30, L"home"}});
    Update();
    ASSERT_EQ(dialog.DeviceList.ItemCount(), 1);
    ASSERT_EQ(dialog.SignalPicture.index, 2);

    PutModel({{MakeUnit(1, 31), {ModelDevice("One", 8), ModelDevice("Two", 8)}}}, {{L"Renamed", 90, L"home"}});
    Update(2);
    EXPECT_EQ(dialog.DeviceList.ItemCount(), 1);
    EXPECT_EQ(BoxItems(), std::vector<std::wstring>{L"Air"});
    EXPECT_EQ(dialog.SignalPicture.index, 5) << "the signal follows every update";

    Update(1);
    EXPECT_EQ(dialog.DeviceList.ItemCount(), 2);
    EXPECT_EQ(BoxItems(), std::vector<std::wstring>{L"Renamed"});
}

TEST_F(MainDialogTest, RefillKeepsTheSelectedDeviceWhereverItsRowMoves) {
    Open();
    PutModel({{MakeUnit(1, 31), {ModelDevice("One", 8), ModelDevice("Two", 8)}}});
    Update();
    ASSERT_TRUE(dialog.DeviceList.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    ASSERT_TRUE(ButtonEnabled(ID_SHOW_PROPERTY));

    // A unit found before it pushes "Two" down by a row.
    PutModel({{MakeUnit(2, 32), {}}, {MakeUnit(1, 31), {ModelDevice("One", 8), ModelDevice("Two", 8)}}});
    Update();
    EXPECT_EQ(dialog.DeviceList.FirstSelected(), 2);
    EXPECT_EQ(dialog.DeviceList.ItemText(2), L"Two");
    EXPECT_EQ(dialog.DeviceList.NextItem(-1, LVNI_FOCUSED), 2);
    EXPECT_TRUE(ButtonEnabled(ID_SHOW_PROPERTY));

    // Another device now at the selected row's place does not inherit the selection.
    PutModel({{MakeUnit(2, 32), {}}, {MakeUnit(1, 31), {ModelDevice("One", 8), ModelDevice("Three", 8)}}});
    Update();
    EXPECT_EQ(dialog.DeviceList.FirstSelected(), -1);
    EXPECT_FALSE(ButtonEnabled(ID_SHOW_PROPERTY));
}

TEST_F(MainDialogTest, EasyConnectionButtonsFollowTheListAndTheWorkersResult) {
    Open();
    AppSettings& settings = AppSettings::GetInstance();
    PutModel({}, {{L"Air", 50, L"home", L"office"}});
    Update();
    EXPECT_TRUE(ButtonEnabled(ID_EASYCONNECT_APPLY)) << "a profile other than the current one is pending";

    Update(1, 0x50001);
    EXPECT_TRUE(ButtonEnabled(ID_EASYCONNECT_CANCEL));
    EXPECT_EQ(settings.easyConnectInForce.load(), 1);
    Update(2);
    EXPECT_FALSE(ButtonEnabled(ID_EASYCONNECT_APPLY)) << "no second switch while one is in force";

    Update(1, 0x50000);
    EXPECT_EQ(settings.easyConnectInForce.load(), 1) << "a failed switch changes nothing";
    Update(1, 0x60001);
    EXPECT_FALSE(ButtonEnabled(ID_EASYCONNECT_CANCEL));
    EXPECT_EQ(settings.easyConnectInForce.load(), 0);
    EXPECT_FALSE(ButtonEnabled(ID_EASYCONNECT_APPLY)) << "decided before the result is taken in";
    Update(2);
    EXPECT_TRUE(ButtonEnabled(ID_EASYCONNECT_APPLY));

    PutModel({}, {{L"Air", 50, L"office", L"office"}});
    Update(2);
    EXPECT_FALSE(ButtonEnabled(ID_EASYCONNECT_APPLY)) << "the adapter is on its easy-connection network";
}

TEST_F(MainDialogTest, OwnMessagesNeverReachTheDialogManager) {
    Open();
    // WM_TRAY_NOTIFY is DM_REPOSITION's number: passed on, it would pull the window back
    // onto the screen; WM_THREAD_UPDATE is DM_SETDEFID's.
    ::SetWindowPos(dialog.Handle(), nullptr, -5000, -5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const LRESULT defId = dialog.Send(DM_GETDEFID);
    dialog.Send(WM_TRAY_NOTIFY, 0, WM_MOUSEMOVE);
    dialog.Send(WM_THREAD_UPDATE, ID_SEARCH_AGAIN, 0);
    for (UINT message : {WM_DEVICE_LOST, WM_SHOW_DEVICE_PROPERTY, WM_AUTO_CONNECT}) dialog.Send(message, 0, 0);
    RECT r{};
    ::GetWindowRect(dialog.Handle(), &r);
    EXPECT_EQ(r.left, -5000);
    EXPECT_EQ(r.top, -5000);
    EXPECT_EQ(dialog.Send(DM_GETDEFID), defId);
}

TEST_F(MainDialogTest, StartHiddenInTheTrayUntilAskedToShow) {
    struct Case {
        int resident;
        int minimize;
        bool shownAtStart;
        bool shownByStartupMessage;
    };
    const Case cases[] = {{1, 1, false, false}, {1, 0, true, true}, {0, 1, true, true}, {0, 0, true, true}};
    for (const Case& c : cases) {
        AppSettings& settings = AppSettings::GetInstance();
        settings.isResident = c.resident;
        settings.isMinimizeOnBoot = c.minimize;
        TestableDlg first;
        ASSERT_TRUE(first.Create(IDD_TANDREL_DIALOG, nullptr));
        first.Show(SW_SHOW);
        EXPECT_EQ(first.IsVisible(), c.shownAtStart) << c.resident << c.minimize;
        first.Send(WM_STARTUP_INSTANCE);
        EXPECT_EQ(first.IsVisible(), c.shownByStartupMessage) << c.resident << c.minimize;
        first.Send(WM_ACTIVATE_INSTANCE);
        EXPECT_TRUE(first.IsVisible()) << c.resident << c.minimize;
        EXPECT_FALSE(first.IsIconic()) << "shown to be used, not as a bare caption";
    }
}

TEST_F(MainDialogTest, TrayClickShowsAndCloseHidesAResidentWindow) {
    AppSettings::GetInstance().isMinimizeOnBoot = 1;
    Open();
    dialog.Show(SW_SHOW);
    ASSERT_FALSE(dialog.IsVisible());
    dialog.Send(WM_TRAY_NOTIFY, 0, WM_LBUTTONDOWN);
    EXPECT_TRUE(dialog.IsVisible());
    dialog.Send(WM_CLOSE);
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_TRUE(::IsWindow(dialog.Handle())) << "a resident program keeps running";
    EXPECT_FALSE(dialog.ShowAllowed);
}

// Run as administrator, the window would not hear a second start of the user's, a
// new taskbar of Explorer's nor a click on its tray icon: Windows drops messages from
// lower integrity unless allowed.
TEST_F(MainDialogTest, WindowTakesTheSecondStartsAndTheTaskbarsMessagesFromLowerIntegrity) {
    RecordingInstanceApi api;
    ScopedInstanceApi apiGuard{api};
    Open();
    std::vector<UINT> allowed;
    for (const RecordingInstanceApi::Allowed& a : api.messagesAllowed) {
        EXPECT_EQ(a.window, dialog.Handle());
        allowed.push_back(a.message);
    }
    std::sort(allowed.begin(), allowed.end());
    std::vector<UINT> expected{WM_ACTIVATE_INSTANCE, WM_STARTUP_INSTANCE, WM_TRAY_NOTIFY,
                               framework::TrayIcon::TaskbarCreatedMessage()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(allowed, expected);
}

// Started at logon minimised to the tray while the taskbar is busy: the icon is the
// only way to the window, so the window's timer keeps trying to place it.
TEST_F(MainDialogTest, TrayIconRefusedAtStartIsPlacedOnTheWindowsTimer) {
    AppSettings::GetInstance().isMinimizeOnBoot = 1;
    tray.checkPlacement = true;
    tray.addsRefused = 1;
    Open();
    ASSERT_EQ(tray.Messages(), std::vector<DWORD>{NIM_ADD});
    EXPECT_TRUE(PumpUntil([&] { return tray.iconPlaced; }, 4 * framework::TrayIcon::kRetryMs));
    EXPECT_EQ(tray.calls.back().data.hWnd, dialog.Handle());
}

TEST_F(MainDialogTest, ToolTipsComeFromTheStringTable) {
    Open();
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = dialog.ToolBar.ToolTips();
    info.hdr.idFrom = ID_SHOW_HELP;
    info.hdr.code = TTN_NEEDTEXTW;
    dialog.Send(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, L"Show help");
}

// Answers the About box from inside its modal loop and notes what it showed.
struct AboutProbe {
    static inline AboutProbe* current = nullptr;
    HWND mainDialog = nullptr;
    HWND owner = nullptr;
    std::wstring version;
    HBRUSH staticBrush = nullptr;
    HHOOK hook = nullptr;

    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_ACTIVATE && current && reinterpret_cast<HWND>(wParam) != current->mainDialog &&
            ::GetDlgItem(reinterpret_cast<HWND>(wParam), IDC_ABOUT_VERSION)) {
            HWND about = reinterpret_cast<HWND>(wParam);
            current->owner = ::GetWindow(about, GW_OWNER);
            current->version = framework::Window::TextOf(::GetDlgItem(about, IDC_ABOUT_VERSION));
            base::WindowDc dc(about);
            current->staticBrush = reinterpret_cast<HBRUSH>(::SendMessageW(
                about, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                reinterpret_cast<LPARAM>(::GetDlgItem(about, IDC_ABOUT_VERSION))));
            ::PostMessageW(about, WM_COMMAND, IDOK, 0);
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

TEST_F(MainDialogTest, AboutBoxShowsTheVersionOnWhiteOwnedByTheMainWindow) {
    Open();
    AboutProbe probe;
    probe.mainDialog = dialog.Handle();
    AboutProbe::current = &probe;
    probe.hook = ::SetWindowsHookExW(WH_CBT, AboutProbe::Hook, nullptr, ::GetCurrentThreadId());
    dialog.Send(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    ::UnhookWindowsHookEx(probe.hook);
    AboutProbe::current = nullptr;
    EXPECT_EQ(probe.version, L"Version 1.0.8");
    EXPECT_EQ(probe.owner, dialog.Handle());
    EXPECT_EQ(probe.staticBrush, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

class MainDialogWorkerTest : public MainDialogTest {
protected:
    ScenarioFile scenario;
    std::mutex linesLock;
    std::vector<std::wstring> debugLines;

    void SetUp() override {
        MainDialogTest::SetUp();
        // Installed while no worker runs; the worker's lines come from its own thread.
        base::SetDebugSink([this](std::wstring_view line) {
            std::lock_guard guard(linesLock);
            debugLines.emplace_back(line);
        });
        dialog.withWorker = true;
    }
    void TearDown() override {
        MainDialogTest::TearDown();
        base::SetDebugSink(nullptr);
    }

    bool ListShowsUnits() { return dialog.DeviceList.ItemCount() == 3; }
};

TEST_F(MainDialogWorkerTest, FirstSearchFillsTheListAndExitStopsTheWorker) {
    Open();
    ASSERT_TRUE(dialog.Worker);
    EXPECT_FALSE(ButtonEnabled(ID_SEARCH_AGAIN)) << "the first search is running";
    ASSERT_TRUE(PumpUntil([&] { return ListShowsUnits(); }));
    EXPECT_EQ(dialog.DeviceList.ItemText(0), L"USB Flash Memory");
    EXPECT_EQ(dialog.DeviceList.ItemText(1), L"Corvell Corporation Quillane USB DAC Amplifier");
    EXPECT_EQ(dialog.DeviceList.ItemText(2), L"No USB device is connected");
    EXPECT_TRUE(ButtonEnabled(ID_SEARCH_AGAIN));
    EXPECT_TRUE(dialog.DeviceList.IsEnabled());
    EXPECT_EQ(BoxItems(), std::vector<std::wstring>{L"Wi-Fi"});
    EXPECT_EQ(dialog.ItemText(IDC_MAIN_ADAPTER_DESCRIPTION), L"Made-up Wireless LAN Adapter");
    EXPECT_EQ(dialog.ItemText(IDC_MAIN_DESTINATION), L"home");

    // Windows' device notices wake a worker that waits for one.
    dialog.Send(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    EXPECT_TRUE(dialog.Worker->OsDetectEvent.Wait(0));
    dialog.Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    EXPECT_FALSE(dialog.Worker->OsDetectEvent.Wait(0));

    AppSettings::GetInstance().isAutoConnectSetting = 0;
    base::UniqueHandle worker = dialog.WorkerThreadCopy();
    dialog.Send(WM_SYSCOMMAND, IDM_EXIT, 0);
    EXPECT_FALSE(::IsWindow(dialog.Handle()));
    EXPECT_EQ(::WaitForSingleObject(worker.Get(), 0), WAIT_OBJECT_0) << "the worker ends before the window does";
    EXPECT_EQ(tray.Messages().back(), static_cast<DWORD>(NIM_DELETE));
    const ProfileSection saved = AppSettings::GetInstance().GetProfile().OpenSection(L"Config");
    EXPECT_EQ(saved.GetInt(L"isAutoConnectSetting", 7), 0u) << "the settings are saved at the exit";
    std::lock_guard guard(linesLock);
    EXPECT_NE(std::find(debugLines.begin(), debugLines.end(), L"Terminate!\n"), debugLines.end());
}

// Not by the exit: the dialog loop ended by WM_QUIT destroys the window all the same.
TEST_F(MainDialogWorkerTest, WindowDestroyedWithoutTheExitStopsTheWorkerAndSavesTheSettings) {
    Open();
    ASSERT_TRUE(PumpUntil([&] { return ListShowsUnits(); }));
    AppSettings::GetInstance().nonAutoConnectDeviceName = {L"Scanner"};
    base::UniqueHandle worker = dialog.WorkerThreadCopy();
    ::DestroyWindow(dialog.Handle());
    EXPECT_EQ(::WaitForSingleObject(worker.Get(), 0), WAIT_OBJECT_0);
    AppSettings stored;
    stored.SetProfile(RegistryProfile(HKEY_CURRENT_USER, kSettingsKey));
    stored.Load();
    EXPECT_EQ(stored.nonAutoConnectDeviceName, std::vector<std::wstring>{L"Scanner"});
}

// Windows' default handling of WM_SETREDRAW, added to a window's own: FALSE takes
// WS_VISIBLE away without hiding the window, TRUE gives it back. Whether a common
// control passes the message on to the default handling differs between
// implementations, so the test applies the rule itself.
class WindowsRedrawRule {
public:
    explicit WindowsRedrawRule(HWND window) : window_(window) {
        Former() = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
    }
    ~WindowsRedrawRule() {
        if (::IsWindow(window_)) ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Former()));
    }
    WindowsRedrawRule(const WindowsRedrawRule&) = delete;
    WindowsRedrawRule& operator=(const WindowsRedrawRule&) = delete;

private:
    static WNDPROC& Former() {
        static WNDPROC former = nullptr;
        return former;
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        const LRESULT result = ::CallWindowProcW(Former(), window, message, wParam, lParam);
        if (message == WM_SETREDRAW) {
            const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
            ::SetWindowLongPtrW(window, GWL_STYLE, wParam ? style | WS_VISIBLE : style & ~static_cast<LONG_PTR>(WS_VISIBLE));
        }
        return result;
    }
    HWND window_;
};

TEST_F(MainDialogWorkerTest, ToolbarTakesClicksWhileACheckRuns) {
    Open();
    ASSERT_TRUE(PumpUntil([&] { return ListShowsUnits(); }));
    const HWND toolbar = dialog.ToolBar.Handle();
    WindowsRedrawRule windowsRule(toolbar);
    RECT help{};
    ASSERT_TRUE(dialog.ToolBar.Send(TB_GETRECT, ID_SHOW_HELP, reinterpret_cast<LPARAM>(&help)));
    POINT point{(help.left + help.right) / 2, (help.top + help.bottom) / 2};
    ::MapWindowPoints(toolbar, dialog.Handle(), &point, 1);
    auto takesClicks = [&] {
        return (::GetWindowLongPtrW(toolbar, GWL_STYLE) & WS_VISIBLE) != 0 &&
               ::ChildWindowFromPointEx(dialog.Handle(), point, CWP_SKIPINVISIBLE) == toolbar;
    };

    // Nothing is pumped until the check has run, so its update is not yet handled.
    dialog.IssueCheck();
    EXPECT_TRUE(takesClicks()) << "while the check runs";
    ASSERT_TRUE(PumpUntil([&] { return dialog.Worker->PendingCommand.load() == 0; }));
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(takesClicks()) << "after the check's update";
}

TEST_F(MainDialogWorkerTest, WindowWithoutItsToolbarStillWorksAndEnds) {
    dialog.toolbarFails = true;
    Open();
    EXPECT_FALSE(dialog.ToolBar);
    ASSERT_TRUE(dialog.Worker) << "the set-up goes on past the toolbar";
    EXPECT_EQ(tray.Messages(), std::vector<DWORD>{NIM_ADD});
    EXPECT_EQ(dialog.Property(L"Tandrel"), reinterpret_cast<HANDLE>(1));
    ASSERT_TRUE(PumpUntil([&] { return ListShowsUnits(); }));
    dialog.Send(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
    dialog.Send(WM_COMMAND, ID_SEARCH_AGAIN, 0);

    AppSettings::GetInstance().isResident = 0;
    dialog.Send(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(dialog.Handle()));
}

TEST_F(MainDialogTest, WindowWithoutAWorkerStillWorksAndEnds) {
    Open();
    ASSERT_FALSE(dialog.Worker);
    dialog.Send(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    dialog.Send(WM_COMMAND, ID_SEARCH_AGAIN, 0);
    EXPECT_TRUE(ButtonEnabled(ID_SEARCH_AGAIN)) << "no search can start, so nothing waits for one";
    EXPECT_TRUE(dialog.DeviceList.IsEnabled());
    dialog.Send(WM_TRAY_NOTIFY, 0, WM_LBUTTONDOWN);
    EXPECT_TRUE(dialog.IsVisible());
    AppSettings::GetInstance().isAutoConnectSetting = 1;
    dialog.Send(WM_AUTO_CONNECT);
    EXPECT_FALSE(dialog.Timers.PassDeferred()) << "no pass can run, so none waits";
    dialog.Send(WM_COMMAND, ID_TRAY_QUIT, 0);
    EXPECT_FALSE(::IsWindow(dialog.Handle()));
    EXPECT_EQ(tray.Messages(), (std::vector<DWORD>{NIM_ADD, NIM_DELETE}));
}

}  // namespace
