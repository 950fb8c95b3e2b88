#include "uninstaller/support/components/ComPorts.h"

#include "FakeKovrelDevice.h"
#include "RootDevice.h"
#include "base/DebugOut.h"
#include "base/Format.h"
#include "uninstaller/support/log/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::wstring UniqueId(const wchar_t* tag) { return base::Format(L"ROOT\\ZVPORT%s%u", tag, ::GetCurrentProcessId()); }

bool Listed(const std::vector<ComPort>& ports, const std::wstring& portName, const std::wstring& friendlyName) {
    return std::any_of(ports.begin(), ports.end(), [&](const ComPort& port) {
        return port.portName == portName && port.friendlyName == friendlyName;
    });
}

TEST(ComPortList, ListsThePresentComPortsWithTheirNames) {
    RootDevice dumar(L"Ports", UniqueId(L"A"), L"Dumar Driver (COM201)", L"COM201");
    RootDevice printer(L"Ports", UniqueId(L"B"), L"Printer Port (LPT7)", L"LPT7");
    ASSERT_TRUE(dumar.Created());
    ASSERT_TRUE(printer.Created());

    std::vector<ComPort> ports;
    const int count = EnumComPorts(&ports, 256);
    EXPECT_EQ(count, static_cast<int>(ports.size()));
    EXPECT_TRUE(Listed(ports, L"COM201", L"Dumar Driver (COM201)"));
    EXPECT_FALSE(std::any_of(ports.begin(), ports.end(), [](const ComPort& port) { return port.portName == L"LPT7"; }));
    EXPECT_EQ(EnumComPorts(&ports, 0), 0);
    EXPECT_TRUE(ports.empty());

    dumar.Remove();
    EnumComPorts(&ports, 256);
    EXPECT_FALSE(Listed(ports, L"COM201", L"Dumar Driver (COM201)"));
}

class ClearComInfo : public ::testing::Test {
protected:
    void SetUp() override {
        LogFlags = LOGFLAG_DEBUGGER;
        base::SetDebugSink([this](std::wstring_view line) {
            if (line == L"    Kovrel_AllClearComInfo [dumar driver] exists.") ++looksWithPorts_;
        });
        SetComPortPolling(ComPortPolling{10, 5});
    }
    void TearDown() override {
        SetComPortPolling(DefaultComPortPolling());
        base::SetDebugSink(nullptr);
        ResetLog();
    }
    FakeKovrelDevice kovrel_;
    int looksWithPorts_ = 0;
};

TEST_F(ClearComInfo, WaitsBoundedForTheDumarPortsAndReportsWhatItCouldNotDo) {
    const struct {
        const char* what;
        const wchar_t* friendlyName;
        bool present;
        BOOL requestResult;
        bool portGoesOnRequest;
        ClearComInfoResult result;
        int requests;
        int looksWithPorts;
    } cases[] = {
        {"no Kovrel device", L"Dumar Driver (COM202)", false, TRUE, true, CLEAR_COM_NO_DEVICE, 0, 0},
        {"the driver refuses the request", L"Dumar Driver (COM202)", true, FALSE, true, CLEAR_COM_REQUEST_FAILED, 1,
         0},
        {"the ports go", L"dumar driver (COM202)", true, TRUE, true, CLEAR_COM_CLEARED, 1, 0},
        {"the ports stay", L"DUMAR DRIVER (COM202)", true, TRUE, false, CLEAR_COM_TIMED_OUT, 1, 5},
        {"only other ports", L"Modem (COM202)", true, TRUE, false, CLEAR_COM_CLEARED, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RootDevice port(L"Ports", UniqueId(L"C"), c.friendlyName, L"COM202");
        ASSERT_TRUE(port.Created());
        kovrel_.present = c.present;
        kovrel_.requestResult = c.requestResult;
        kovrel_.requests = 0;
        kovrel_.onRequest = [&] {
            if (c.portGoesOnRequest) port.Remove();
        };
        looksWithPorts_ = 0;
        EXPECT_EQ(Kovrel_AllClearComInfo(), c.result);
        EXPECT_EQ(kovrel_.requests, c.requests);
        EXPECT_EQ(looksWithPorts_, c.looksWithPorts);
        if (c.present) {
            EXPECT_EQ(kovrel_.opened.back(), L"\\\\.\\kovrel");
        }
    }
}

}  // namespace
