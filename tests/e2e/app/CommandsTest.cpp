// The road a user walks every day, from outside as the user does: connecting and
// disconnecting by double-click with the confirmation and the progress window, the
// refusals, a wait for Windows that only Cancel ends, a lost unit's balloon, the
// property window, and leaving with devices connected, also twice at once, and
// Windows ending the session.
#include "base/Text.h"
#include "tests/e2e/app/TandrelFixture.h"
#include "tests/e2e/support/Dialogs.h"
#include "tests/e2e/support/RemoteListView.h"
#include "tests/e2e/support/WindowQueries.h"
#include "tests/e2e/support/WineTray.h"
#include "tools/screencap/ScreenCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace e2e_app {
namespace {

constexpr wchar_t kTitle[] = L"TandrelTest";

// A flash drive and a three-interface headset on one unit (an access point), a printer
// and a keyboard that another user holds on a second (a station), and a unit without
// devices. Every connect and disconnect of an interface takes 300 ms, so the progress
// window stays long enough to be seen.
std::string Scenario(bool deviceNotice = true, bool withLab = true) {
    std::string s = "[Faults]\r\nConnectDeviceDelayMs=300\r\nDisconnectDeviceDelayMs=300\r\n";
    if (!deviceNotice) s += "NoDeviceNotice=1\r\n";
    s += "[Unit1]\r\nMAC=02:00:5E:10:00:01\r\nIP=192.168.10.40\r\nModel=KVL-WU200\r\nHost=desk\r\n"
         "WlanMode=AP\r\nMainChannel=11\r\nSubChannel=1\r\nRSSI=62\r\n"
         "[Unit1.Interface1]\r\nKey=1-1:1.0\r\nProduct=USB Flash Memory\r\nSpeed=H1M0\r\nClass=8\r\n"
         "Id1=0x3A41\r\nId2=0x0125\r\n"
         "[Unit1.Interface2]\r\nKey=1-2:1.0\r\nProduct=USB Headset HS-30\r\nSpeed=F2M0\r\nClass=1\r\n"
         "Id1=0x0D8C\r\nId2=0x0014\r\n"
         "[Unit1.Interface3]\r\nKey=1-2:1.1\r\nProduct=USB Headset HS-30\r\nSpeed=F2M1\r\nClass=1\r\n"
         "Id1=0x0D8C\r\nId2=0x0014\r\n"
         "[Unit1.Interface4]\r\nKey=1-2:1.2\r\nProduct=USB Headset HS-30\r\nSpeed=F2M2\r\nClass=3\r\n"
         "Id1=0x0D8C\r\nId2=0x0014\r\n";
    const std::string lab =
        "MAC=02:00:5E:10:00:02\r\nIP=192.168.10.41\r\nModel=KVL-WU100\r\nHost=lab\r\n"
        "WlanMode=STA\r\nMainChannel=36\r\nSubChannel=0\r\nRSSI=90\r\n";
    const std::string spare = "MAC=02:00:5E:10:00:03\r\nIP=192.168.10.42\r\nModel=KVL-WU100\r\nHost=spare\r\n";
    if (withLab) {
        s += "[Unit2]\r\n" + lab +
             "[Unit2.Interface1]\r\nKey=2-1:1.0\r\nProduct=Laser Printer LP-2200\r\nSpeed=H1M0\r\nClass=7\r\n"
             "Id1=0x04B8\r\nId2=0x0005\r\n"
             "[Unit2.Interface2]\r\nKey=2-2:1.0\r\nProduct=USB Keyboard KB-104\r\nSpeed=L2M0\r\nClass=3\r\n"
             "Id1=0x046D\r\nId2=0xC31C\r\nStatus=3\r\n"
             "[Unit3]\r\n" + spare;
    } else {
        s += "[Unit2]\r\n" + spare;
    }
    return s;
}

// Every search slowed: the first rows show well before the program's own search at
// start has ended, a moment in which it ignores the user's double-clicks and buttons.
std::string SlowSearchScenario() {
    std::string s = Scenario();
    s.insert(s.find("\r\n") + 2, "SearchServersDelayMs=1000\r\n");
    return s;
}

// A keyboard and a printer that another user holds on one unit, and a unit without
// devices: nothing to connect, so automatic connection soon turns to its periodic
// checks. Each status read takes `statusDelayMs`: between a check's merge of the unit's
// devices and the list update after the statuses, the rows have moved under the list's
// items for that long.
std::string HeldDevicesScenario(int statusDelayMs, bool withKeyboard) {
    std::string s = "[Faults]\r\nGetDeviceStatusDelayMs=" + std::to_string(statusDelayMs) +
                    "\r\n"
                    "[Unit1]\r\nMAC=02:00:5E:10:00:02\r\nIP=192.168.10.41\r\nModel=KVL-WU100\r\nHost=lab\r\n";
    if (withKeyboard) {
        s += "[Unit1.Interface1]\r\nKey=2-2:1.0\r\nProduct=USB Keyboard KB-104\r\nSpeed=L2M0\r\nClass=3\r\n"
             "Id1=0x046D\r\nId2=0xC31C\r\nStatus=3\r\n";
    }
    s += std::string("[Unit1.Interface") + (withKeyboard ? "2" : "1") +
         "]\r\nKey=2-1:1.0\r\nProduct=Laser Printer LP-2200\r\nSpeed=H1M0\r\nClass=7\r\n"
         "Id1=0x04B8\r\nId2=0x0005\r\nStatus=3\r\n"
         "[Unit2]\r\nMAC=02:00:5E:10:00:03\r\nIP=192.168.10.42\r\nModel=KVL-WU100\r\nHost=spare\r\n";
    return s;
}

const std::vector<std::wstring> kRows = {L"USB Flash Memory", L"USB Headset HS-30", L"Laser Printer LP-2200",
                                         L"USB Keyboard KB-104", L"No USB device is connected"};
enum Row { kFlash, kHeadset, kPrinter, kKeyboard, kNoDevice };

class CommandsTest : public TandrelFixture {
protected:
    void SetUp() override {
        TandrelFixture::SetUp();
        scenario_ = WriteFile(L"scenario.ini", Scenario());
        balloons_ = folder() + L"\\balloons.log";
    }

    HWND StartWithRows() {
        tandrel_ = &Start(kProgram, {{L"KOVREL_SCENARIO", scenario_},
                                     {L"KOVREL_CALL_LOG", callLog_},
                                     {L"TANDREL_TEST_PC", L""},
                                     {L"TANDREL_BALLOON_LOG", balloons_}});
        return WaitForRows(*tandrel_, kRows);
    }
    // Double-clicks the row, checks the confirmation's text and answers it.
    void Confirm(HWND main, int row, const std::wstring& text, int answer = IDOK) {
        const auto box = e2e::tandrel::DoubleClickRowForBox(main, row, kTitle);
        ASSERT_TRUE(box) << "no confirmation";
        EXPECT_EQ(box->text, text);
        EXPECT_EQ(box->owner, main);
        ASSERT_TRUE(e2e::PressButton(box->window, answer));
        EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(box->window); }));
    }
    // Waits for the progress window, returns its first text, and waits for its end.
    std::wstring ProgressRun() {
        HWND progress = nullptr;
        EXPECT_TRUE(e2e::WaitUntil([&] { return (progress = e2e::tandrel::FindProgress(tandrel_->id())) != nullptr; }))
            << "no progress window";
        if (!progress) return {};
        const std::wstring text = e2e::tandrel::ProgressText(progress);
        EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(progress); })) << "the progress window stayed";
        return text;
    }
    // Connects the printer as a user would, and waits until its row shows it.
    void ConnectPrinter(HWND main) {
        Confirm(main, kPrinter, L"Do you want to connect\rLaser Printer LP-2200?");
        ProgressRun();
        EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::RowShowsConnected(main, kPrinter); }));
    }
    // The main window answers a sent message within `ms`.
    static bool Answers(HWND main, DWORD ms = 5000) {
        DWORD_PTR result = 0;
        return ::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, ms, &result) != 0;
    }

    e2e::ChildProcess* tandrel_ = nullptr;
    std::wstring balloons_;
};

TEST_F(CommandsTest, DoubleClickConnectsEveryInterfaceAndDisconnectRemembersTheDevice) {
    HWND main = StartWithRows();
    ASSERT_NE(main, nullptr);
    Confirm(main, kHeadset, L"Do you want to connect\rUSB Headset HS-30?");
    EXPECT_EQ(ProgressRun(), L"Connectiong to...\rUSB Headset HS-30");
    for (const char* key : {"1-2:1.0", "1-2:1.1", "1-2:1.2"}) {
        EXPECT_EQ(Calls(std::string("ConnectDevice 192.168.10.40 ") + key + " -> 1"), 1u) << key;
    }
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::RowShowsConnected(main, kHeadset); }))
        << "the row is not shown in use";
    EXPECT_FALSE(e2e::tandrel::RowShowsConnected(main, kFlash));

    Confirm(main, kHeadset, L"USB Headset HS-30\ris currently connected. Do you want to disconnect?");
    EXPECT_EQ(ProgressRun(), L"Disconnectiong...\rUSB Headset HS-30");
    for (const char* key : {"1-2:1.0", "1-2:1.1", "1-2:1.2"}) {
        EXPECT_EQ(Calls(std::string("DisconnectDevice 192.168.10.40 ") + key + " -> 1"), 1u) << key;
    }
    // Saved at once: automatic connection leaves the device alone from now on.
    EXPECT_TRUE(e2e::WaitUntil([&] { return settings_.ReadDword(L"Config", L"nonAutoConnectDeviceNumber") == 1u; }));
    EXPECT_EQ(settings_.ReadString(L"Config", L"nonAutoConnectDeviceName0000"), std::wstring(L"USB Headset HS-30"));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::tandrel::RowShowsConnected(main, kHeadset); }));
}

TEST_F(CommandsTest, WaitForAFlashDriveThatWindowsNeverReportsEndsWithCancel) {
    scenario_ = WriteFile(L"scenario.ini", Scenario(false));
    HWND main = StartWithRows();
    ASSERT_NE(main, nullptr);
    Confirm(main, kFlash, L"Do you want to connect\rUSB Flash Memory?");
    HWND progress = nullptr;
    ASSERT_TRUE(e2e::WaitUntil([&] { return (progress = e2e::tandrel::FindProgress(tandrel_->id())) != nullptr; }));
    ASSERT_TRUE(e2e::WaitUntil(
        [&] { return e2e::tandrel::ProgressText(progress) == L"Waiting for the OS to detect...\rUSB Flash Memory"; }));
    HWND cancel = ::GetDlgItem(progress, IDC_CONNECT_CANCEL_WAIT);
    ASSERT_TRUE(e2e::WaitUntil([&] { return ::IsWindowVisible(cancel) != FALSE; })) << "no Cancel after 2 s";
    EXPECT_TRUE(Answers(main)) << "the window waits, it does not hang";
    ASSERT_TRUE(e2e::PressButton(progress, IDC_CONNECT_CANCEL_WAIT));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(progress); }));
    EXPECT_EQ(Calls("ConnectDevice 192.168.10.40 1-1:1.0 -> 1"), 1u);
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::RowShowsConnected(main, kFlash); }));
}

TEST_F(CommandsTest, DeviceOfAnotherUserAndUnitWithoutDevicesAreRefused) {
    HWND main = StartWithRows();
    ASSERT_NE(main, nullptr);
    Confirm(main, kKeyboard, L"USB Keyboard KB-104\ris currently used by other user. Cannot connect.");
    Confirm(main, kNoDevice, L"Cannot connect due to no USB device");
    EXPECT_EQ(e2e::tandrel::FindProgress(tandrel_->id()), nullptr);
    EXPECT_EQ(Calls("ConnectDevice"), 0u);
}

// The first rows show while the program's own search at start may still run, and the
// program ignores a double-click until it has ended: slowed searches make that moment
// last, and the double-click must be repeated, as a user would, not waited on.
TEST_F(CommandsTest, DoubleClickWhileTheSearchAtStartStillRunsIsAnsweredOnceItEnds) {
    scenario_ = WriteFile(L"scenario.ini", SlowSearchScenario());
    HWND main = StartWithRows();
    ASSERT_NE(main, nullptr);
    Confirm(main, kKeyboard, L"USB Keyboard KB-104\ris currently used by other user. Cannot connect.");
}

TEST_F(CommandsTest, LostUnitGivesOneBalloonAndNoHang) {
    HWND main = StartWithRows();
    ASSERT_NE(main, nullptr);
    ASSERT_NO_FATAL_FAILURE(ConnectPrinter(main));

    // The printer's unit stops answering: its device reports a network error on every
    // poll, about once a second.
    RewriteScenario(Scenario(true, false));
    ASSERT_TRUE(e2e::WaitUntil([&] { return !Lines(balloons_).empty(); })) << "no balloon";
    ASSERT_TRUE(e2e::WaitUntil([&] { return Calls("GetDeviceStatus 192.168.10.41 2-1:1.0 -> 4") >= 6; }))
        << "the device was not polled on";
    EXPECT_EQ(Lines(balloons_), std::vector<std::string>{"error \"Laser Printer LP-2200\" is disconnected. | Network "
                                                         "commucation may be unstable. \\rChanging the network "
                                                         "channel may make it stable."});
    EXPECT_TRUE(Answers(main));
    EXPECT_TRUE(tandrel_->running());
}

// The searches are slowed, so that the selection and the button always meet the search
// at start: the button does nothing while a command of the program's runs, and the list
// filled again when it ends has no selection. A user selects the row and clicks again.
TEST_F(CommandsTest, PropertyShowsTheUnitsAddressesAndWifi) {
    scenario_ = WriteFile(L"scenario.ini", SlowSearchScenario());
    HWND main = StartWithRows();
    ASSERT_NE(main, nullptr);
    HWND list = ::GetDlgItem(main, IDC_MAIN_DEVICE_LIST);
    ASSERT_TRUE(e2e::ClickListItem(list, kPrinter));
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::SelectedListItem(list) == kPrinter; }));
    std::optional<e2e::DialogSeen> property;
    ASSERT_TRUE(e2e::RepeatUntil(
        [&] {
            if (!::IsWindowEnabled(main)) return;
            if (e2e::SelectedListItem(list) != kPrinter) e2e::ClickListItem(list, kPrinter);
            ::PostMessageW(main, WM_COMMAND, ID_SHOW_PROPERTY, 0);
        },
        [&] { return (property = e2e::FindDialog(tandrel_->id(), IDC_PROP_MODEL, {main})).has_value(); }));
    EXPECT_EQ(property->caption, L"Device Property");
    EXPECT_EQ(property->owner, main);
    HWND window = property->window;
    EXPECT_EQ(e2e::ControlText(window, IDC_PROP_MODEL), L"KVL-WU100");
    EXPECT_EQ(e2e::ControlText(window, IDC_PROP_HOST), L"lab");
    EXPECT_EQ(e2e::ControlText(window, IDC_PROP_MAC), L"02:00:5E:10:00:02");
    EXPECT_EQ(e2e::ControlText(window, IDC_PROP_IP), L"192.168.10.41");
    EXPECT_EQ(e2e::ControlText(window, IDC_PROP_DEVICE_NAME), L"Laser Printer LP-2200");
    EXPECT_EQ(e2e::ControlText(window, IDC_PROP_CLASS), L"Printer device");
    EXPECT_EQ(e2e::ControlText(window, IDC_PROP_SPEED), L"High Speed(480Mbps)");
    EXPECT_EQ(e2e::ControlText(window, IDC_PROP_STATUS), L"Able to connect");
    EXPECT_EQ(e2e::ControlText(window, IDC_PROP_ADAPTER), L"Made-up Wireless LAN Adapter");
    EXPECT_EQ(e2e::ControlText(window, IDC_PROP_ACCESS_POINT), L"home");
    // The worker queries the unit once a cycle while the window is open.
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::ControlText(window, IDC_PROP_CHANNEL) == L"36+(0)ch 5GHz"; }));
    EXPECT_EQ(e2e::ControlText(window, IDC_PROP_MODE), L"Statin mode");
    // RSSI 90: the fifth level's picture, drawn where the template puts it.
    const std::wstring program = e2e::ProgramFolder() + kProgram;
    EXPECT_TRUE(e2e::WaitUntil([&] {
        return e2e::tandrel::ShowsProgramBitmap(window, IDC_PROP_SIGNAL, program, IDB_SIGNAL_28_FIRST + 5);
    })) << "the signal picture is not level 5";
    ASSERT_TRUE(::PostMessageW(window, WM_COMMAND, IDCANCEL, 0));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(window); }));
}

TEST_F(CommandsTest, TrayQuitDisconnectsWhatAutomaticConnectionConnectedAndEnds) {
    Seed(L"isAutoConnectSetting", 1);
    HWND main = StartWithRows();
    ASSERT_NE(main, nullptr);
    // The start phase's first pass (4 s after start) connects every free device.
    const std::vector<std::string> interfaces = {"192.168.10.40 1-1:1.0", "192.168.10.40 1-2:1.0",
                                                 "192.168.10.40 1-2:1.1", "192.168.10.40 1-2:1.2",
                                                 "192.168.10.41 2-1:1.0"};
    ASSERT_TRUE(e2e::WaitUntil([&] { return Calls("ConnectDevice 192.168.10.41 2-1:1.0 -> 1") == 1; }, 30000));
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::FindProgress(tandrel_->id()) == nullptr; }));
    ASSERT_TRUE(e2e::tandrel::QuitThroughTray(tandrel_->id()));
    const auto box = e2e::tandrel::WaitForMessageBox(tandrel_->id(), kTitle);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, L"There is a USB device connected. All of the device will be disconnected.\rDo you want to exit?");
    const size_t before = Lines(callLog_).size();
    ASSERT_TRUE(e2e::PressButton(box->window, IDOK));
    EXPECT_EQ(ProgressRun(), L"Disconnecting for exit");
    EXPECT_EQ(tandrel_->WaitForExit(e2e::kDefaultWaitMs), std::optional<DWORD>(0));

    const std::vector<std::string> log = Lines(callLog_);
    const std::vector<std::string> after(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
    for (const std::string& i : interfaces) {
        EXPECT_EQ(std::count(after.begin(), after.end(), "DisconnectDevice " + i + " -> 1"), 1) << i;
    }
    EXPECT_TRUE(std::none_of(after.begin(), after.end(),
                             [](const std::string& l) { return l.rfind("ConnectDevice", 0) == 0; }))
        << "a device was connected after the exit began";
}

TEST_F(CommandsTest, TwoQuickQuitsGiveOneExit) {
    HWND main = StartWithRows();
    ASSERT_NE(main, nullptr);
    ASSERT_NO_FATAL_FAILURE(ConnectPrinter(main));
    // The tray's Quit twice and the system menu's Exit, as fast as they can come.
    ASSERT_TRUE(::PostMessageW(main, WM_COMMAND, ID_TRAY_QUIT, 0));
    ASSERT_TRUE(::PostMessageW(main, WM_COMMAND, ID_TRAY_QUIT, 0));
    ASSERT_TRUE(::PostMessageW(main, WM_SYSCOMMAND, IDM_EXIT, 0));
    const auto box = e2e::tandrel::WaitForMessageBox(tandrel_->id(), kTitle);
    ASSERT_TRUE(box);
    // Every request has arrived once the window answers a sent message.
    ASSERT_TRUE(Answers(main));
    std::set<HWND> boxes;
    for (HWND w : e2e::TopLevelWindows(tandrel_->id(), true)) {
        if (e2e::WindowText(w) == kTitle) boxes.insert(w);
    }
    EXPECT_EQ(boxes.size(), 1u) << "one confirmation";
    ASSERT_TRUE(e2e::PressButton(box->window, IDOK));
    // Until the end, no second confirmation comes.
    bool another = false;
    e2e::WaitUntil([&] {
        const auto next = e2e::tandrel::FindMessageBox(tandrel_->id(), kTitle);
        another = another || (next && next->window != box->window);
        return !tandrel_->running();
    });
    EXPECT_FALSE(another);
    EXPECT_EQ(tandrel_->WaitForExit(e2e::kDefaultWaitMs), std::optional<DWORD>(0));
    EXPECT_EQ(Calls("DisconnectDevice 192.168.10.41 2-1:1.0 -> 1"), 1u);
}

// The keyboard is unplugged; the periodic check has merged the unit's devices and reads
// the statuses before it reports: the first item, filled as the keyboard, is drawn as
// the printer, and the user clicks it. The printer stays chosen through the refill,
// and the property button shows the printer.
TEST_F(CommandsTest, RowClickedWhileTheRowsHadMovedChoosesTheDeviceItShowed) {
    Seed(L"isAutoConnectSetting", 1);
    scenario_ = WriteFile(L"scenario.ini", HeldDevicesScenario(1500, true));
    tandrel_ = &StartTandrel();
    HWND main = WaitForRows(*tandrel_, {L"USB Keyboard KB-104", L"Laser Printer LP-2200", L"No USB device is connected"});
    ASSERT_NE(main, nullptr);
    HWND list = ::GetDlgItem(main, IDC_MAIN_DEVICE_LIST);
    RewriteScenario(HeldDevicesScenario(1500, false));
    ASSERT_TRUE(e2e::WaitUntil(
        [&] { return Calls("GetDeviceList 192.168.10.41 size=1984 -> 1 count=1") > 0; }, 40000, 10))
        << "no periodic check read the unit";
    ASSERT_TRUE(e2e::ClickListItem(list, 0));
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::SelectedListItem(list) == 0; }, 2000, 10));
    ASSERT_EQ(e2e::ListItemCount(list), 3) << "clicked after the update: the rows had not moved under the items";

    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::ListItemCount(list) == 2; })) << "no list update";
    EXPECT_EQ(e2e::SelectedListItem(list), 0);
    EXPECT_EQ(e2e::ListItemText(list, 0), std::optional<std::wstring>(L"Laser Printer LP-2200"));
    // The checks keep the program busy much of the time; it ignores the button meanwhile.
    std::optional<e2e::DialogSeen> property;
    ASSERT_TRUE(e2e::RepeatUntil(
        [&] {
            if (::IsWindowEnabled(main)) ::PostMessageW(main, WM_COMMAND, ID_SHOW_PROPERTY, 0);
        },
        [&] { return (property = e2e::FindDialog(tandrel_->id(), IDC_PROP_MODEL, {main})).has_value(); }))
        << "no property window";
    EXPECT_EQ(e2e::ControlText(property->window, IDC_PROP_DEVICE_NAME), L"Laser Printer LP-2200");
    ASSERT_TRUE(::PostMessageW(property->window, WM_COMMAND, IDCANCEL, 0));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(property->window); }));
}

// Windows waits only a few seconds for the answer to its query: Tandrel saves and
// agrees at once, shows nothing and keeps its devices until the session really ends.
TEST_F(CommandsTest, WindowsEndingTheSessionAsksNothingAndDisconnectsAtItsEnd) {
    HWND main = StartWithRows();
    ASSERT_NE(main, nullptr);
    ASSERT_NO_FATAL_FAILURE(ConnectPrinter(main));
    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer));
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    EXPECT_TRUE(tandrel_->running());
    EXPECT_EQ(e2e::tandrel::FindProgress(tandrel_->id()), nullptr);
    EXPECT_FALSE(e2e::tandrel::FindMessageBox(tandrel_->id(), kTitle).has_value());
    EXPECT_EQ(Calls("DisconnectDevice"), 0u);
    ASSERT_TRUE(::SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &answer));
    EXPECT_EQ(Calls("DisconnectDevice 192.168.10.41 2-1:1.0 -> 1"), 1u);
    EXPECT_EQ(e2e::tandrel::FindProgress(tandrel_->id()), nullptr);
}

// The run command's program: Tandrel.exe on the stand-in's built-in demo world and on
// whatever adapters Wine shows, as a person meets it.
TEST_F(CommandsTest, PlainProgramConnectsAndDisconnectsADemoDevice) {
    e2e::ProgramSettings plain(L"Tandrel");
    ASSERT_TRUE(plain.Clear());
    ASSERT_TRUE(plain.WriteDword(L"Config", L"isMinimizeOnBoot", 0));
    ASSERT_TRUE(plain.WriteDword(L"Config", L"isResident", 1));
    tandrel_ = &Start(L"Tandrel.exe", {{L"KOVREL_SCENARIO", L""}, {L"KOVREL_CALL_LOG", callLog_}, {L"TANDREL_TEST_PC", L""}});
    HWND main = e2e::tandrel::WaitForMainWindow(tandrel_->id());
    ASSERT_NE(main, nullptr);
    int printer = -1;
    ASSERT_TRUE(e2e::WaitUntil([&] {
        const auto rows = e2e::tandrel::WaitForFilledList(main, 1000);
        if (!rows) return false;
        const auto it = std::find(rows->begin(), rows->end(), L"Laser Printer LP-2200");
        printer = it == rows->end() ? -1 : static_cast<int>(it - rows->begin());
        return printer >= 0;
    })) << "the demo units did not show";
    struct Step {
        const wchar_t* question;
        const char* call;
    };
    for (const Step& step : {Step{L"Do you want to connect\rLaser Printer LP-2200?", "ConnectDevice 192.168.10.31 1-3:1.0 -> 1"},
                             Step{L"Laser Printer LP-2200\ris currently connected. Do you want to disconnect?",
                                  "DisconnectDevice 192.168.10.31 1-3:1.0 -> 1"}}) {
        const auto box = e2e::tandrel::DoubleClickRowForBox(main, printer, L"Tandrel");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, step.question);
        ASSERT_TRUE(e2e::PressButton(box->window, IDOK));
        ASSERT_TRUE(e2e::WaitUntil([&] { return Calls(step.call) == 1; }));
        // The command has ended once its progress window is gone and the list is back.
        ASSERT_TRUE(e2e::WaitUntil([&] {
            return e2e::tandrel::FindProgress(tandrel_->id()) == nullptr &&
                   e2e::tandrel::WaitForFilledList(main, 0).has_value();
        }));
    }
    ASSERT_TRUE(e2e::tandrel::QuitThroughTray(tandrel_->id()));
    EXPECT_EQ(tandrel_->WaitForExit(e2e::kDefaultWaitMs), std::optional<DWORD>(0));
    plain.Clear();
}

}  // namespace
}  // namespace e2e_app
