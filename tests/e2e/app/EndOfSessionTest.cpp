// Windows ending the session while Tandrel has a window open, from outside as Windows
// does it: WM_QUERYENDSESSION, then WM_ENDSESSION, then the process is ended. What the
// stand-in's call log and the registry hold then is all that is kept.
#include "tests/e2e/app/TandrelFixture.h"
#include "tests/e2e/support/Dialogs.h"
#include "tests/e2e/support/RemoteMemory.h"
#include "tests/e2e/support/SettingsSheetDriver.h"
#include "tests/e2e/support/WindowQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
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

    e2e::ChildProcess* tandrel_ = nullptr;
};

TEST_F(EndOfSessionTest, SessionEndWithTheAboutBoxOpenDisconnectsAndSaves) {
    HWND main = StartWithRows();
    ASSERT_NE(main, nullptr);
    // In this order: a connect saves the settings.
    ASSERT_NO_FATAL_FAILURE(ConnectPrinter(main));
    ASSERT_NO_FATAL_FAILURE(EnableBroadcast(main));
    ASSERT_EQ(settings_.ReadDword(L"Config", L"isBroadcastEnable"), 0u) << "saved before the session end";
    ASSERT_TRUE(e2e::tandrel::OpenAbout(main)) << "no About box";

    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &answer));
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    // Windows sends this at once, and ends the process as soon as it is answered. On a
    // loaded machine the exit, set going by the query, may have ended the program first:
    // then the exit itself has disconnected and saved, which the checks below hold too.
    ::SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &answer);
    tandrel_->Terminate();

    EXPECT_EQ(Calls("DisconnectDevice 192.168.10.41 2-1:1.0 -> 1"), 1u) << "the printer stays in use";
    EXPECT_EQ(settings_.ReadDword(L"Config", L"isBroadcastEnable"), 1u) << "the settings were lost";
}

}  // namespace
}  // namespace e2e_app
