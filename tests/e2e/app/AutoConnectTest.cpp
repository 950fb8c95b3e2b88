// Automatic connection while windows of the program stand open, from outside as the user
// sees it: a device freed while the About box is open, also when the user then began
// an exit and cancelled it, and a device the easy-connection switch disconnected, are
// connected soon after the window has closed, not left free until the next change the
// periodic checks happen to see.
#include "base/Text.h"
#include "tests/e2e/app/TandrelFixture.h"
#include "tests/e2e/support/Dialogs.h"
#include "tests/e2e/support/RemoteToolbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace e2e_app {
namespace {

constexpr wchar_t kTitle[] = L"TandrelTest";
// Long enough for the pass to open its progress window and connect, well short of the
// periodic checks that would be its only other chance.
constexpr DWORD kSoonMs = 3000;

// One unit with a printer, free (1) or another user's (3), and a unit without devices.
std::string Scenario(int printerStatus) {
    return "[Faults]\r\nConnectDeviceDelayMs=300\r\nDisconnectDeviceDelayMs=300\r\n"
           "[Unit1]\r\nMAC=02:00:5E:10:00:01\r\nIP=192.168.10.40\r\nModel=KVL-WU200\r\nHost=desk\r\n"
           "[Unit1.Interface1]\r\nKey=1-1:1.0\r\nProduct=Laser Printer LP-2200\r\nSpeed=H1M0\r\nClass=7\r\n"
           "Id1=0x04B8\r\nId2=0x0005\r\nStatus=" +
           std::to_string(printerStatus) +
           "\r\n"
           "[Unit2]\r\nMAC=02:00:5E:10:00:02\r\nIP=192.168.10.41\r\nModel=KVL-WU100\r\nHost=spare\r\n";
}

// The printer free beside a scanner, free (1) or another user's (3), on the first unit.
std::string ScenarioWithScanner(int scannerStatus) {
    std::string s = Scenario(1);
    s.insert(s.find("[Unit2]"), "[Unit1.Interface2]\r\nKey=1-2:1.0\r\nProduct=Flatbed Scanner FS-10\r\nSpeed=H2M0\r\n"
                                "Class=0xFF\r\nId1=0x04B8\r\nId2=0x0120\r\nStatus=" +
                                    std::to_string(scannerStatus) + "\r\n");
    return s;
}

const std::vector<std::wstring> kRows = {L"Laser Printer LP-2200", L"No USB device is connected"};
const std::vector<std::wstring> kScannerRows = {L"Laser Printer LP-2200", L"Flatbed Scanner FS-10",
                                                L"No USB device is connected"};
constexpr int kPrinter = 0;
constexpr int kScanner = 1;
constexpr char kConnected[] = "ConnectDevice 192.168.10.40 1-1:1.0 -> 1";
constexpr char kScannerConnected[] = "ConnectDevice 192.168.10.40 1-2:1.0 -> 1";

class AutoConnectTest : public TandrelFixture {
protected:
    void SetUp() override {
        TandrelFixture::SetUp();
        Seed(L"isAutoConnectSetting", 1);
    }

    HWND StartWithRows(int printerStatus) { return StartWithRows(Scenario(printerStatus), kRows); }
    HWND StartWithRows(const std::string& scenario, const std::vector<std::wstring>& rows) {
        scenario_ = WriteFile(L"scenario.ini", scenario);
        tandrel_ = &StartTandrel();
        return WaitForRows(*tandrel_, rows);
    }
    // The start phase has ended once timer 2 has had the worker check: a check reads
    // the devices of the first unit only, a search those of both.
    bool WaitForPeriodicCheck() {
        return e2e::WaitUntil(
            [&] { return Calls("GetDeviceList 192.168.10.40") > Calls("GetDeviceList 192.168.10.41"); }, 30000);
    }
    void WriteString(const wchar_t* section, const wchar_t* name, const std::wstring& value) {
        const std::wstring key = std::wstring(L"Software\\Corvell\\") + kSettingsName + L"\\" + section;
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    // The last calls, for a failure's message.
    std::string CallLogTail() const {
        const std::vector<std::string> lines = Lines(callLog_);
        std::string out = "\n";
        for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) out += lines[i] + "\n";
        return out;
    }
    HWND WaitForProgress() {
        HWND progress = nullptr;
        e2e::WaitUntil([&] { return (progress = e2e::tandrel::FindProgress(tandrel_->id())) != nullptr; });
        return progress;
    }

    e2e::ChildProcess* tandrel_ = nullptr;
};

TEST_F(AutoConnectTest, DeviceFreedWhileTheAboutBoxIsOpenIsConnectedOnceItCloses) {
    HWND main = StartWithRows(3);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitForPeriodicCheck());
    const auto about = e2e::tandrel::OpenAbout(main);
    ASSERT_TRUE(about);

    // The other user lets go. A check sees the change; the next check comes only once
    // the dialog has handled the first one's update, which it does with the box open.
    RewriteScenario(Scenario(1));
    ASSERT_TRUE(e2e::WaitUntil([&] { return Calls("GetDeviceStatus 192.168.10.40 1-1:1.0 -> 1") >= 2; }, 30000))
        << "the periodic checks stopped" << CallLogTail();
    EXPECT_EQ(Calls("ConnectDevice"), 0u) << "a pass ran over the open box";
    EXPECT_TRUE(::IsWindow(about->window));

    ASSERT_TRUE(e2e::PressButton(about->window, IDOK));
    ASSERT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(about->window); }));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Calls(kConnected) == 1; }, kSoonMs))
        << "the pass put off while the box was open did not run" << CallLogTail();
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::RowShowsConnected(main, kPrinter); }));
}

// Tray Quit over the open About box closes the box, and the exit asks first, the
// printer being connected: the user cancels. The scanner freed while the box was open
// is connected then, although no periodic check reports it again.
TEST_F(AutoConnectTest, DeviceFreedWhileTheAboutBoxIsOpenIsConnectedOnceTheUserCancelsAnExit) {
    HWND main = StartWithRows(ScenarioWithScanner(3), kScannerRows);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(e2e::WaitUntil([&] { return Calls(kConnected) == 1; }, 30000))
        << "the start phase did not connect the printer" << CallLogTail();
    ASSERT_TRUE(WaitForPeriodicCheck());
    const auto about = e2e::tandrel::OpenAbout(main);
    ASSERT_TRUE(about);

    RewriteScenario(ScenarioWithScanner(1));
    ASSERT_TRUE(e2e::WaitUntil([&] { return Calls("GetDeviceStatus 192.168.10.40 1-2:1.0 -> 1") >= 2; }, 30000))
        << "the periodic checks stopped" << CallLogTail();
    EXPECT_EQ(Calls(kScannerConnected), 0u) << "a pass ran over the open box";

    ASSERT_TRUE(e2e::tandrel::QuitThroughTray(tandrel_->id()));
    const auto confirm = e2e::tandrel::WaitForMessageBox(tandrel_->id(), kTitle);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text,
              L"There is a USB device connected. All of the device will be disconnected.\rDo you want to exit?");
    EXPECT_FALSE(::IsWindow(about->window)) << "the exit closes the box first";
    ASSERT_TRUE(e2e::PressButton(confirm->window, IDCANCEL));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Calls(kScannerConnected) == 1; }, kSoonMs))
        << "the pass put off while the box was open did not run after the cancelled exit" << CallLogTail();
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::RowShowsConnected(main, kScanner); }));
    EXPECT_EQ(Calls("DisconnectDevice"), 0u);
    EXPECT_TRUE(tandrel_->running());
}

// The user connects the printer, which the list of devices the user disconnected held,
// and switches to the easy-connection network right away, before a periodic check has
// seen it connected: the switch disconnects it, and the pass of the switch's list
// update, put off when that update arrives while the progress window is still open,
// connects it again as soon as the window has closed.
TEST_F(AutoConnectTest, DeviceTheSwitchDisconnectedIsConnectedAgainAfterItsProgressWindow) {
    Seed(L"nonAutoConnectDeviceNumber", 1);
    WriteString(L"Config", L"nonAutoConnectDeviceName0000", L"Laser Printer LP-2200");
    WriteString(L"Connect", L"friendlyName0", L"Wi-Fi");
    WriteString(L"Connect", L"network0", L"Office-5G");
    HWND main = StartWithRows(1);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitForPeriodicCheck());
    EXPECT_EQ(Calls("ConnectDevice"), 0u) << "the listed printer was connected automatically";

    const auto confirm = e2e::tandrel::DoubleClickRowForBox(main, kPrinter, kTitle);
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(e2e::PressButton(confirm->window, IDOK));
    HWND progress = WaitForProgress();
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(progress); }));
    ASSERT_EQ(Calls(kConnected), 1u);

    HWND toolbar = ::GetDlgItem(main, e2e::tandrel::kToolbarId);
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::ToolbarButtonEnabled(toolbar, ID_EASYCONNECT_APPLY); }))
        << "the easy-connection network is not pending";
    std::optional<e2e::DialogSeen> ask;
    ASSERT_TRUE(e2e::RepeatUntil([&] { e2e::ClickToolbarButton(toolbar, ID_EASYCONNECT_APPLY); },
                                 [&] { return (ask = e2e::tandrel::FindMessageBox(tandrel_->id(), kTitle)).has_value(); }))
        << "no confirmation before the switch";
    ASSERT_TRUE(e2e::PressButton(ask->window, IDOK));
    progress = WaitForProgress();
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(progress); })) << "the switch did not end";
    EXPECT_EQ(Calls("DisconnectDevice 192.168.10.40 1-1:1.0 -> 1"), 1u);
    EXPECT_TRUE(e2e::WaitUntil([&] { return Calls(kConnected) == 2; }, kSoonMs))
        << "the printer the switch disconnected was not connected again" << CallLogTail();
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::RowShowsConnected(main, kPrinter); }));
}

}  // namespace
}  // namespace e2e_app
