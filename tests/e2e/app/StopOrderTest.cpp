// Windows ending the session while a connect the user asked for still waits behind the
// worker's slow poll, from outside as Windows does it: WM_QUERYENDSESSION, then
// WM_ENDSESSION, then the process is ended. The stand-in's call log tells what the
// program did once the session began to end: disconnect, and start nothing else.
#include "tests/e2e/app/TandrelFixture.h"
#include "tests/e2e/support/Dialogs.h"
#include "tests/e2e/support/WindowQueries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e_app {
namespace {

constexpr wchar_t kTitle[] = L"TandrelTest";

// A printer and a scanner on one unit, and a unit without devices; `faults` goes into
// the scenario's [Faults] section.
std::string Scenario(const std::string& faults = {}) {
    return "[Faults]\r\n" + faults +
           "[Unit1]\r\nMAC=02:00:5E:10:00:02\r\nIP=192.168.10.41\r\nModel=KVL-WU100\r\nHost=lab\r\n"
           "[Unit1.Interface1]\r\nKey=2-1:1.0\r\nProduct=Laser Printer LP-2200\r\nSpeed=H1M0\r\nClass=7\r\n"
           "Id1=0x04B8\r\nId2=0x0005\r\n"
           "[Unit1.Interface2]\r\nKey=2-2:1.0\r\nProduct=Photo Scanner PS-10\r\nSpeed=H2M0\r\nClass=6\r\n"
           "Id1=0x04B8\r\nId2=0x0120\r\n"
           "[Unit2]\r\nMAC=02:00:5E:10:00:03\r\nIP=192.168.10.42\r\nModel=KVL-WU100\r\nHost=spare\r\n";
}
const std::vector<std::wstring> kRows = {L"Laser Printer LP-2200", L"Photo Scanner PS-10", L"No USB device is connected"};
enum Row { kPrinter, kScanner };

// The poll of the connected printer takes this long: the window in which the scanner's
// connect waits in the worker's slot, and the session ends.
constexpr int kPollMs = 8000;

class StopOrderTest : public TandrelFixture {
protected:
    void SetUp() override {
        TandrelFixture::SetUp();
        scenario_ = WriteFile(L"scenario.ini", Scenario());
    }

    // Double-click, confirmation, OK.
    void Connect(HWND main, int row, const std::wstring& name) {
        const auto box = e2e::tandrel::DoubleClickRowForBox(main, row, kTitle);
        ASSERT_TRUE(box) << "no confirmation";
        ASSERT_EQ(box->text, L"Do you want to connect\r" + name + L"?");
        ASSERT_TRUE(e2e::PressButton(box->window, IDOK));
    }

    size_t LogSize() const { return Lines(callLog_).size(); }

    // Waits for a line starting with `call` among the log's lines from `from` on.
    bool WaitForCall(size_t from, const std::string& call, DWORD timeoutMs) const {
        return e2e::WaitUntil(
            [&] {
                const std::vector<std::string> lines = Lines(callLog_);
                for (size_t i = from; i < lines.size(); ++i) {
                    if (lines[i].rfind(call, 0) == 0) return true;
                }
                return false;
            },
            timeoutMs);
    }
};

TEST_F(StopOrderTest, AConnectWaitingBehindTheWorkerIsNotStartedAtTheSessionsEnd) {
    e2e::ChildProcess& tandrel = StartTandrel();
    HWND main = WaitForRows(tandrel, kRows);
    ASSERT_NE(main, nullptr);
    ASSERT_NO_FATAL_FAILURE(Connect(main, kPrinter, L"Laser Printer LP-2200"));
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::RowShowsConnected(main, kPrinter); }));
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::FindProgress(tandrel.id()) == nullptr; }));

    // From now on every poll of the printer is slow. Right after one has ended (the one
    // under way may have begun before), the worker sleeps a second and then polls
    // again, slowly: the scanner's connect, handed over meanwhile, waits behind it.
    ASSERT_NO_FATAL_FAILURE(RewriteScenario(Scenario("GetDeviceStatusDelayMs=" + std::to_string(kPollMs) + "\r\n")));
    const std::string poll = "GetDeviceStatus 192.168.10.41 2-1:1.0 -> 2";
    ASSERT_TRUE(WaitForCall(LogSize(), poll, kPollMs + e2e::kDefaultWaitMs)) << "no poll";
    ASSERT_NO_FATAL_FAILURE(Connect(main, kScanner, L"Photo Scanner PS-10"));
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::FindProgress(tandrel.id()) != nullptr; }))
        << "no progress window";
    const size_t ending = LogSize();
    ASSERT_EQ(Calls("ConnectDevice 192.168.10.41 2-2:1.0"), 0u) << "the connect began before the session ended";

    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &answer));
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    // Windows sends this at once and ends the process once it is answered; the poll
    // under way ends first.
    ::SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, kPollMs + 20000, &answer);
    tandrel.Terminate();

    // At most the poll under way, then the printer's disconnect, and nothing else.
    const std::vector<std::string> lines = Lines(callLog_);
    std::vector<std::string> after(lines.begin() + static_cast<std::ptrdiff_t>(ending), lines.end());
    if (!after.empty() && after.front() == poll) after.erase(after.begin());
    EXPECT_EQ(after, std::vector<std::string>{"DisconnectDevice 192.168.10.41 2-1:1.0 -> 1"});
}

}  // namespace
}  // namespace e2e_app
