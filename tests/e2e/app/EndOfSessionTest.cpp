// Windows ending the session while Tandrel has a window open, from outside as Windows
// does it: WM_QUERYENDSESSION, then WM_ENDSESSION, then the process is ended. What the
// stand-in's call log and the registry hold then is all that is kept. Windows waits for
// each answer only a few seconds before it offers the user to end the program.
#include "tests/e2e/app/TandrelFixture.h"
#include "tests/e2e/support/Dialogs.h"
#include "tests/e2e/support/RemoteMemory.h"
#include "tests/e2e/support/SettingsSheetDriver.h"
#include "tests/e2e/support/WindowQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

namespace e2e_app {
namespace {

constexpr wchar_t kTitle[] = L"TandrelTest";

// A printer on one unit, and a unit without devices.
constexpr char kPrinterScenario[] =
    "[Unit1]\r\nMAC=02:00:5E:10:00:02\r\nIP=192.168.10.41\r\nModel=KVL-WU100\r\nHost=lab\r\n"
    "[Unit1.Interface1]\r\nKey=2-1:1.0\r\nProduct=Laser Printer LP-2200\r\nSpeed=H1M0\r\nClass=7\r\n"
    "Id1=0x04B8\r\nId2=0x0005\r\n"
    "[Unit2]\r\nMAC=02:00:5E:10:00:03\r\nIP=192.168.10.42\r\nModel=KVL-WU100\r\nHost=spare\r\n";
const std::vector<std::wstring> kPrinterRows = {L"Laser Printer LP-2200", L"No USB device is connected"};
constexpr int kPrinter = 0;

// A flash drive, whose connect and disconnect wait for Windows' drive notice: the
// stand-in sends it `noticeDelayMs` late, so long the progress window stays open.
std::string DriveScenario(int noticeDelayMs) {
    return "[Faults]\r\nDeviceNoticeDelayMs=" + std::to_string(noticeDelayMs) +
           "\r\n"
           "[Unit1]\r\nMAC=02:00:5E:10:00:02\r\nIP=192.168.10.41\r\nModel=KVL-WU100\r\nHost=lab\r\n"
           "[Unit1.Interface1]\r\nKey=2-1:1.0\r\nProduct=USB Flash Memory\r\nSpeed=H1M0\r\nClass=8\r\n"
           "Id1=0x3A41\r\nId2=0x0125\r\n";
}
const std::vector<std::wstring> kDriveRows = {L"USB Flash Memory"};
constexpr int kDrive = 0;

// Windows' two messages, each answered within what Windows waits: the query's answer.
std::optional<DWORD_PTR> EndSession(HWND main) {
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer)) {
        return std::nullopt;
    }
    DWORD_PTR ignored = 0;
    if (!::SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &ignored)) {
        return std::nullopt;
    }
    return answer;
}

class EndOfSessionTest : public TandrelFixture {
protected:
    void SetUp() override {
        TandrelFixture::SetUp();
        scenario_ = WriteFile(L"scenario.ini", kPrinterScenario);
    }

    HWND StartWithRows() {
        tandrel_ = &StartTandrel();
        return WaitForRows(*tandrel_, kPrinterRows);
    }
    // Ticks "Enable broadcast" in the settings sheet and closes it with OK: kept in
    // memory, written at the next save.
    void EnableBroadcast(HWND main) {
        HWND sheet = e2e::tandrel::OpenSettingsFromToolbar(main);
        ASSERT_NE(sheet, nullptr) << "no settings sheet";
        HWND page = e2e::tandrel::ShowSettingsPage(sheet, 1, IDC_BC_ENABLE);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(e2e::PressButton(page, IDC_BC_ENABLE));
        ASSERT_TRUE(e2e::WaitUntil([&] {
            const std::optional<LRESULT> state = e2e::SendBounded(::GetDlgItem(page, IDC_BC_ENABLE), BM_GETCHECK, 0, 0);
            return state && *state == BST_CHECKED;
        }));
        ASSERT_TRUE(e2e::PressButton(sheet, IDOK));
        ASSERT_TRUE(e2e::WaitUntil([&] { return !::IsWindow(sheet); }));
    }
    void ConnectPrinter(HWND main) {
        const auto box = e2e::tandrel::DoubleClickRowForBox(main, kPrinter, kTitle);
        ASSERT_TRUE(box) << "no confirmation";
        ASSERT_EQ(box->text, L"Do you want to connect\rLaser Printer LP-2200?");
        ASSERT_TRUE(e2e::PressButton(box->window, IDOK));
        ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::RowShowsConnected(main, kPrinter); }));
        ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::FindProgress(tandrel_->id()) == nullptr; }));
    }

    // Double-clicks the drive `commands` times, each answered OK (connect, disconnect,
    // connect, ...); Windows ends the session while the last one's progress window waits
    // for the drive notice. What the registry's list holds when WM_ENDSESSION returns.
    std::optional<DWORD> ListCountAfterASessionEndInTheLastCommand(int commands) {
        scenario_ = WriteFile(L"scenario.ini", DriveScenario(0));
        tandrel_ = &StartTandrel();
        HWND main = WaitForRows(*tandrel_, kDriveRows);
        if (!main) return std::nullopt;
        for (int i = 1; i <= commands; ++i) {
            const bool last = i == commands;
            if (last) RewriteScenario(DriveScenario(5000));
            const auto box = e2e::tandrel::DoubleClickRowForBox(main, kDrive, kTitle);
            EXPECT_TRUE(box) << "no confirmation " << i;
            if (!box || !e2e::PressButton(box->window, IDOK)) return std::nullopt;
            if (!last) {
                // Done, and the list updated, before the next double-click.
                EXPECT_TRUE(e2e::WaitUntil([&] {
                    return e2e::tandrel::FindProgress(tandrel_->id()) == nullptr &&
                           e2e::tandrel::RowShowsConnected(main, kDrive) == (i % 2 == 1);
                })) << "command " << i;
                continue;
            }
            HWND progress = nullptr;
            EXPECT_TRUE(e2e::WaitUntil([&] {
                progress = e2e::tandrel::FindProgress(tandrel_->id());
                return progress && e2e::tandrel::ProgressText(progress).rfind(L"Waiting for the OS to detect", 0) == 0;
            })) << "no progress window waiting for Windows";
            EXPECT_EQ(EndSession(main), std::optional<DWORD_PTR>(TRUE));
        }
        const std::optional<DWORD> count = settings_.ReadDword(L"Config", L"nonAutoConnectDeviceNumber");
        tandrel_->Terminate();
        return count;
    }

    e2e::ChildProcess* tandrel_ = nullptr;
};

// The user's choice is recorded when the command is handed over, so the session end's
// save inside the progress window keeps it: at the next logon automatic connection
// leaves the disconnected drive alone, and connects the one connected again.
TEST_F(EndOfSessionTest, DisconnectChosenBeforeTheSessionEndIsKept) {
    EXPECT_EQ(ListCountAfterASessionEndInTheLastCommand(2), std::optional<DWORD>(1));
    EXPECT_EQ(settings_.ReadString(L"Config", L"nonAutoConnectDeviceName0000"), std::wstring(L"USB Flash Memory"));
}

TEST_F(EndOfSessionTest, ConnectChosenBeforeTheSessionEndIsKept) {
    EXPECT_EQ(ListCountAfterASessionEndInTheLastCommand(3), std::optional<DWORD>(0));
}

TEST_F(EndOfSessionTest, SessionEndWithTheAboutBoxOpenDisconnectsAndSaves) {
    HWND main = StartWithRows();
    ASSERT_NE(main, nullptr);
    // In this order: a connect saves the settings.
    ASSERT_NO_FATAL_FAILURE(ConnectPrinter(main));
    ASSERT_NO_FATAL_FAILURE(EnableBroadcast(main));
    ASSERT_EQ(settings_.ReadDword(L"Config", L"isBroadcastEnable"), 0u) << "saved before the session end";
    ASSERT_TRUE(e2e::tandrel::OpenAbout(main)) << "no About box";

    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer));
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    // Saved first, the devices left for WM_ENDSESSION, and nothing shown.
    EXPECT_EQ(settings_.ReadDword(L"Config", L"isBroadcastEnable"), 1u) << "not saved by the query";
    EXPECT_EQ(Calls("DisconnectDevice"), 0u);
    EXPECT_EQ(e2e::tandrel::FindProgress(tandrel_->id()), nullptr);
    EXPECT_FALSE(e2e::tandrel::FindMessageBox(tandrel_->id(), kTitle).has_value());
    // Windows sends this at once, and ends the process as soon as it is answered.
    ASSERT_TRUE(::SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &answer));
    EXPECT_EQ(Calls("DisconnectDevice 192.168.10.41 2-1:1.0 -> 1"), 1u) << "the printer stays in use";
    EXPECT_EQ(settings_.ReadDword(L"Config", L"isBroadcastEnable"), 1u) << "the settings were lost";
    tandrel_->Terminate();
}

}  // namespace
}  // namespace e2e_app
