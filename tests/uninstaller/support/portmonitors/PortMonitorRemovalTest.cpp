#include "uninstaller/support/portmonitors/PortMonitorRemoval.h"

#include "FakeSpooler.h"
#include "MonitorRegistry.h"
#include "base/DebugOut.h"
#include "base/Text.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/portmonitors/PortMonitorKeys.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The product's monitor with a port of every kind: host (no PrintMode), URL, host-only,
// one of an unknown mode and one whose mode is text; printers on them, and one on a port
// of another monitor that has a port of the same name.
class PortMonitorRemoval : public ::testing::Test {
protected:
    void SetUp() override {
        LogFlags = LOGFLAG_DEBUGGER;
        base::SetDebugSink([this](std::wstring_view line) { lines_.emplace_back(line); });
        monitor_.AddPortKey(L"HostA");
        monitor_.AddPortKey(L"Url1", 1);
        monitor_.AddPortKey(L"Only2", 2);
        monitor_.AddPortKey(L"Keep3", 3);
        monitor_.AddPortKeyWithTextMode(L"Odd", L"1");
        other_.AddPortKey(L"Keep3", 0);
        state_.osKind = 10;
        state_.osFlags = 0x3;
        ResetWorld();
        ResetInfo(L"zvmon.dll");
    }
    void TearDown() override {
        FreeMonitorInfo(&info_);
        base::SetDebugSink(nullptr);
        ResetLog();
    }
    void ResetWorld() {
        world() = FakeSpoolerWorld{};
        world().monitors = {monitor_.name()};
        world().printers = {{L"P1", L"hosta"},
                            {L"P2", L"Url1"},
                            {L"P3", L"Keep3"},
                            {L"P4", L"LPT2:"},
                            {L"P5", L"Only2"}};
        world().Printer(L"P2")->refusedPorts = {L"LPT1:"};
    }
    // The record as the readiness check leaves it.
    void ResetInfo(const wchar_t* dllName) {
        FreeMonitorInfo(&info_);
        info_ = {};
        base::CopyText(info_.name, monitor_.name());
        base::CopyText(info_.monitorKey, std::wstring(PRINT_MONITORS_KEY) + L"\\" + monitor_.name());
        base::CopyText(info_.environment, L"Windows x64");
        base::CopyText(info_.dllName, dllName);
        info_.installed = 1;
    }
    FakeSpoolerWorld& world() { return spooler_.world(); }
    std::wstring PortOf(const wchar_t* printer) { return world().Printer(printer)->port; }
    // The log without the port names, whose order is the registry's.
    std::vector<std::wstring> Steps() const {
        std::vector<std::wstring> steps;
        for (const std::wstring& line : lines_) {
            if (line.rfind(L"  GetPortName(", 0) != 0) steps.push_back(line);
        }
        return steps;
    }

    FakeSpooler spooler_;
    TestMonitorKey monitor_{L"Removal"};
    TestMonitorKey other_{L"RemovalOther"};
    UninstallState state_ = {};
    MonitorInfo info_ = {};
    std::vector<std::wstring> lines_;
};

TEST_F(PortMonitorRemoval, PrintersLeaveThePortsThenPortsAndMonitorGo) {
    EXPECT_EQ(RemovePortMonitor(nullptr, &state_, &info_), 1);

    const std::wstring deleteMonitor = L"DeleteMonitor(Windows x64, " + monitor_.name() + L")";
    EXPECT_EQ(world().calls, (std::vector<std::wstring>{
                                 L"SetPrinter(P1, LPT1:)",
                                 L"SetPrinter(P2, LPT1:) refused",
                                 L"SetPrinter(P2, FILE:)",
                                 L"SetPrinter(P5, LPT1:)",
                                 L"DeletePort(HostA)",
                                 L"DeletePort(Url1)",
                                 L"DeletePort(Only2)",
                                 deleteMonitor,
                             }));
    EXPECT_EQ(PortOf(L"P1"), L"LPT1:");
    EXPECT_EQ(PortOf(L"P2"), L"FILE:");
    EXPECT_EQ(PortOf(L"P3"), L"Keep3");  // an unknown kind of port keeps its printers
    EXPECT_EQ(PortOf(L"P4"), L"LPT2:");
    EXPECT_EQ(PortOf(L"P5"), L"LPT1:");
    EXPECT_EQ(std::count(world().openAccess.begin(), world().openAccess.end(), PRINTER_ALL_ACCESS), 4);
    EXPECT_EQ(world().printerLevels, std::vector<DWORD>(6, 5));

    EXPECT_EQ(Steps(), (std::vector<std::wstring>{
                           L"  Move Printer: P1 -> LPT1:",
                           L"  Move Printer: P2 -> FILE:",
                           L"  Move Printer: P5 -> LPT1:",
                           L"  Delete Port: HostA",
                           L"  Delete Port: Url1",
                           L"  Delete Port: Only2",
                           L"  Environment : Windows x64",
                           L"  szDllFile   : zvmon.dll",
                           L"  DeleteMonitor(" + monitor_.name() + L")",
                       }));
    std::vector<std::wstring> portNames(lines_.begin(), lines_.begin() + 5);
    std::sort(portNames.begin(), portNames.end());
    EXPECT_EQ(portNames, (std::vector<std::wstring>{L"  GetPortName(HostA)", L"  GetPortName(Keep3)",
                                                    L"  GetPortName(Odd)", L"  GetPortName(Only2)",
                                                    L"  GetPortName(Url1)"}));

    EXPECT_EQ(info_.portCount, 5u);
    ASSERT_EQ(info_.hostPortCount, 1u);
    EXPECT_STREQ(info_.hostPorts[0].name, L"HostA");
    ASSERT_EQ(info_.urlPortCount, 1u);
    EXPECT_STREQ(info_.urlPorts[0].name, L"Url1");
    ASSERT_EQ(info_.hostOnlyPortCount, 1u);
    EXPECT_STREQ(info_.hostOnlyPorts[0].name, L"Only2");
    EXPECT_EQ(info_.printerCount, 5u);
    EXPECT_NE(info_.printers, nullptr);
}

TEST_F(PortMonitorRemoval, OutcomesWhenSomethingCannotBeDone) {
    const std::wstring deleteMonitor = L"DeleteMonitor(Windows x64, " + monitor_.name() + L")";
    const std::vector<std::wstring> moves = {L"SetPrinter(P1, LPT1:)", L"SetPrinter(P2, LPT1:) refused",
                                             L"SetPrinter(P2, FILE:)", L"SetPrinter(P5, LPT1:)"};
    const std::vector<std::wstring> deletions = {L"DeletePort(HostA)", L"DeletePort(Url1)", L"DeletePort(Only2)"};
    auto join = [](std::vector<std::wstring> a, const std::vector<std::wstring>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        int result;
        std::vector<std::wstring> calls;
        std::vector<std::wstring> lastLines;
    } cases[] = {
        {"one printer can be moved nowhere: the ones moved go back and nothing is deleted",
         [this] { world().Printer(L"P5")->refusedPorts = {L"LPT1:", L"FILE:"}; },
         0,
         {L"SetPrinter(P1, LPT1:)", L"SetPrinter(P2, LPT1:) refused", L"SetPrinter(P2, FILE:)",
          L"SetPrinter(P5, LPT1:) refused", L"SetPrinter(P5, FILE:) refused", L"SetPrinter(P2, Url1)",
          L"SetPrinter(P1, hosta)"},
         {L"  Move Printer: P5 NG", L"    --> Error: 0x00000005", L"  Restore Printer: P2 -> Url1",
          L"  Restore Printer: P1 -> hosta"}},
        {"a printer deleted since it was listed holds no port",
         [this] { world().Printer(L"P5")->openError = ERROR_INVALID_PRINTER_NAME; }, 1,
         join(join({L"SetPrinter(P1, LPT1:)", L"SetPrinter(P2, LPT1:) refused", L"SetPrinter(P2, FILE:)"}, deletions),
              {deleteMonitor}),
         {L"  DeleteMonitor(" + monitor_.name() + L")"}},
        {"a DLLNAME left empty keeps the monitor on purpose", [this] { ResetInfo(L""); }, 1,
         join(moves, deletions), {L"  Environment : Windows x64", L"  szDllFile   : "}},
        {"a port that cannot be deleted keeps the monitor, the next port still goes",
         [this] { world().undeletablePorts = {L"Url1"}; }, 0, join(moves, deletions),
         {L"  Delete Port: Url1", L"  --> NG (0x000000aa)", L"  Delete Port: Only2"}},
        {"the monitor refuses to go",
         [this] { world().deleteMonitorError = ERROR_PRINT_MONITOR_IN_USE; }, 0,
         join(join(moves, deletions), {deleteMonitor}),
         {L"  DeleteMonitor(" + monitor_.name() + L") NG", L"    --> Error: 0x00000bc0",
          L"  DeleteMonitor(" + monitor_.name() + L")"}},
        {"without the list of printers nothing is touched",
         [this] { world().printersError = RPC_S_SERVER_UNAVAILABLE; }, 0, {},
         {L"  EnumPrinters NG", L"    --> Error: 0x000006ba"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        ResetInfo(L"zvmon.dll");
        c.change();
        lines_.clear();
        EXPECT_EQ(RemovePortMonitor(nullptr, &state_, &info_), c.result);
        EXPECT_EQ(world().calls, c.calls);
        ASSERT_GE(lines_.size(), c.lastLines.size());
        EXPECT_EQ(std::vector<std::wstring>(lines_.end() - static_cast<std::ptrdiff_t>(c.lastLines.size()),
                                            lines_.end()),
                  c.lastLines);
    }
    ResetWorld();
    world().Printer(L"P5")->refusedPorts = {L"LPT1:", L"FILE:"};
    EXPECT_EQ(RemovePortMonitor(nullptr, &state_, &info_), 0);
    EXPECT_EQ(PortOf(L"P1"), L"hosta");
    EXPECT_EQ(PortOf(L"P2"), L"Url1");
    EXPECT_EQ(PortOf(L"P5"), L"Only2");
}

TEST_F(PortMonitorRemoval, PooledPrintersKeepOnlyThePortsThatStay) {
    world().printers = {{L"P1", L"HostA,LPT2:"},   // one of the monitor's and one of its own
                        {L"P2", L"Url1, only2"},   // the monitor's alone
                        {L"P3", L"Keep3,hosta"},   // a port that stays and one that goes
                        {L"P4", L"LPT2:,LPT3:"},   // none of the monitor's
                        {L"P5", L"Url1,COM1:"}};
    world().Printer(L"P5")->refusedPorts = {L"COM1:"};
    EXPECT_EQ(RemovePortMonitor(nullptr, &state_, &info_), 1);

    EXPECT_EQ(world().calls, (std::vector<std::wstring>{
                                 L"SetPrinter(P1, LPT2:)",
                                 L"SetPrinter(P3, Keep3)",
                                 L"SetPrinter(P2, LPT1:)",
                                 L"SetPrinter(P5, COM1:) refused",
                                 L"SetPrinter(P5, LPT1:)",
                                 L"DeletePort(HostA)",
                                 L"DeletePort(Url1)",
                                 L"DeletePort(Only2)",
                                 L"DeleteMonitor(Windows x64, " + monitor_.name() + L")",
                             }));
    EXPECT_EQ(PortOf(L"P4"), L"LPT2:,LPT3:");
    EXPECT_EQ(PortOf(L"P5"), L"LPT1:");

    // A pooled printer that can be moved nowhere goes back to its whole pool.
    ResetWorld();
    world().printers = {{L"P1", L"HostA,LPT2:"}, {L"P2", L"Url1"}};
    world().Printer(L"P2")->refusedPorts = {L"LPT1:", L"FILE:"};
    EXPECT_EQ(RemovePortMonitor(nullptr, &state_, &info_), 0);
    EXPECT_EQ(PortOf(L"P1"), L"HostA,LPT2:");
    EXPECT_EQ(PortOf(L"P2"), L"Url1");
    EXPECT_TRUE(std::none_of(world().calls.begin(), world().calls.end(),
                             [](const std::wstring& call) { return call.rfind(L"DeletePort", 0) == 0; }));
}

TEST_F(PortMonitorRemoval, MonitorWithoutPortsGoesAlone) {
    const TestMonitorKey bare(L"Bare");
    ResetInfo(L"zvmon.dll");
    base::CopyText(info_.name, bare.name());
    base::CopyText(info_.monitorKey, std::wstring(PRINT_MONITORS_KEY) + L"\\" + bare.name());
    EXPECT_EQ(RemovePortMonitor(nullptr, &state_, &info_), 1);
    EXPECT_EQ(world().calls, std::vector<std::wstring>{L"DeleteMonitor(Windows x64, " + bare.name() + L")"});
    EXPECT_EQ(info_.portCount, 0u);
    EXPECT_EQ(RemovePortMonitor(nullptr, nullptr, &info_), 0);
    EXPECT_EQ(RemovePortMonitor(nullptr, &state_, nullptr), 0);
}

}  // namespace
