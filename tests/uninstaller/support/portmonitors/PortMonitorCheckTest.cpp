#include "uninstaller/support/portmonitors/PortMonitorCheck.h"

#include "FakeSpooler.h"
#include "MonitorRegistry.h"
#include "TempIniFile.h"
#include "base/DebugOut.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/portmonitors/PortMonitorKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

UninstallState StateOf(uint16_t osKind, uint32_t osFlags) {
    UninstallState state = {};
    state.osKind = osKind;
    state.osFlags = osFlags;
    return state;
}

SectionNames EntryOf() {
    SectionNames entry = {};
    base::CopyText(entry.name, L"Uninstall");
    base::CopyText(entry.monitorSection, L"MONITOR");
    entry.enabled = 1;
    return entry;
}

// The product's monitor with one port, a second monitor with a port of its own, and a
// world of printers on them, on a network path and on LPT1:.
class PortMonitorCheck : public ::testing::Test {
protected:
    void SetUp() override {
        LogFlags = LOGFLAG_DEBUGGER;
        base::SetDebugSink([this](std::wstring_view line) { lines_.emplace_back(line); });
        monitor_.AddPortKey(L"MonA", 0);
        other_.AddPortKey(L"OtherA", 0);
        ResetWorld();
    }
    void ResetWorld() {
        world() = FakeSpoolerWorld{};
        world().monitors = {L"Local Port", other_.name(), monitor_.name()};
        world().printers = {{L"P1", L"MonA"},
                            {L"P2", L"OtherA", 2},
                            {L"P3", L"\\\\server\\printer", 1},
                            {L"P4", L"LPT1:", 3}};
    }
    void TearDown() override {
        if (entry_.monitorInfo) {
            FreeMonitorInfo(entry_.monitorInfo);
            FreeRecords(entry_.monitorInfo);
        }
        base::SetDebugSink(nullptr);
        ResetLog();
    }
    FakeSpoolerWorld& world() { return spooler_.world(); }
    TempIniFile Ini(const std::wstring& body) const {
        return TempIniFile::Utf16(L"[MONITOR]\r\n" + body + L"DLLNAME=zvmon.dll\r\n");
    }
    TempIniFile ProductIni() const { return Ini(L"OS_WINNT=" + monitor_.name() + L"\r\nOS_WIN9x=ZvTestMon9x\r\n"); }
    int Check(const TempIniFile& ini, uint16_t osKind = 10, uint32_t osFlags = 0x3) {
        const UninstallState state = StateOf(osKind, osFlags);
        return CheckPortMonitorReady(nullptr, &state, &entry_, ini.path());
    }
    // The lines after the two that name the entry and the monitor.
    std::vector<std::wstring> Verdict() const {
        EXPECT_GE(lines_.size(), 2u);
        if (lines_.size() < 2) return lines_;
        EXPECT_EQ(lines_[0], L"[Uninstall]");
        EXPECT_EQ(lines_[1], L"  Monitor Name : " + monitor_.name());
        return std::vector<std::wstring>(lines_.begin() + 2, lines_.end());
    }

    FakeSpooler spooler_;
    TestMonitorKey monitor_{L""};
    TestMonitorKey other_{L"Other"};
    SectionNames entry_ = EntryOf();
    std::vector<std::wstring> lines_;
};

TEST_F(PortMonitorCheck, OnlyUseOfTheMonitorsOwnPortsMakesItBusy) {
    const std::wstring name = monitor_.name();
    struct Case {
        const char* what;
        std::function<void(FakeSpoolerWorld&)> change;
        int ready;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"free; the other monitor's and the network printer's jobs do not count", [](FakeSpoolerWorld&) {}, 1, {}},
        {"a job on its port", [](FakeSpoolerWorld& w) { w.Printer(L"P1")->jobs = 1; }, 0,
         {L"    ---> Now Printings..."}},
        {"the jobs of another monitor's printer cannot be read: never asked",
         [](FakeSpoolerWorld& w) { w.Printer(L"P2")->jobsError = ERROR_NOT_SUPPORTED; }, 1, {}},
        {"a printer deleted since it was listed", [](FakeSpoolerWorld& w) {
             w.Printer(L"P1")->openError = ERROR_INVALID_PRINTER_NAME;
         },
         1, {}},
        {"its jobs cannot be read", [](FakeSpoolerWorld& w) { w.Printer(L"P1")->jobsError = ERROR_NOT_SUPPORTED; }, 0,
         {L"    ---> Check Error: EnumJobs(P1)", L"    --> Error: 0x00000032"}},
        {"its printer cannot be opened", [](FakeSpoolerWorld& w) {
             w.Printer(L"P1")->openError = ERROR_ACCESS_DENIED;
         },
         0, {L"    ---> Check Error: OpenPrinter(P1)", L"    --> Error: 0x00000005"}},
        {"the printers cannot be listed", [](FakeSpoolerWorld& w) { w.printersError = RPC_S_SERVER_UNAVAILABLE; }, 0,
         {L"    ---> Check Error: EnumPrinters(" + name + L")", L"    --> Error: 0x000006ba"}},
        {"the monitors cannot be listed", [](FakeSpoolerWorld& w) { w.monitorsError = RPC_S_SERVER_UNAVAILABLE; }, 0,
         {L"    ---> Check Error: EnumMonitors(" + name + L")", L"    --> Error: 0x000006ba"}},
        {"not installed; a job on a port its key still lists does not matter",
         [](FakeSpoolerWorld& w) {
             w.monitors = {L"Local Port"};
             w.Printer(L"P1")->jobs = 1;
         },
         1, {L"    ---> Not PortMonitor"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        c.change(world());
        lines_.clear();
        const TempIniFile ini = ProductIni();
        EXPECT_EQ(Check(ini), c.ready);
        EXPECT_EQ(Verdict(), c.lines);
        ASSERT_NE(entry_.monitorInfo, nullptr);
        EXPECT_EQ(entry_.monitorInfo->busy, c.ready ? 0 : 1);
    }
}

TEST_F(PortMonitorCheck, PooledPrinterOnOneOfTheMonitorsPortsCounts) {
    const TempIniFile ini = ProductIni();
    for (const wchar_t* pool : {L"LPT1:,MonA", L"LPT1: , mona ", L"MonA,OtherA"}) {
        SCOPED_TRACE(base::WideToUtf8(pool));
        ResetWorld();
        world().Printer(L"P1")->port = pool;
        world().Printer(L"P1")->jobs = 1;
        lines_.clear();
        EXPECT_EQ(Check(ini), 0);
        EXPECT_EQ(Verdict(), std::vector<std::wstring>{L"    ---> Now Printings..."});
    }
    // Ports of other monitors alone, pooled or not, do not count.
    ResetWorld();
    world().Printer(L"P2")->port = L"OtherA,LPT1:";
    lines_.clear();
    EXPECT_EQ(Check(ini), 1);
}

TEST_F(PortMonitorCheck, OpenPortWizardOrDialogMakesItBusy) {
    const TempIniFile ini = ProductIni();
    for (const wchar_t* window : {L"Add ", L"Configure "}) {
        SCOPED_TRACE(window);
        const std::wstring mutexName = window + monitor_.name();
        const base::UniqueHandle open(::CreateMutexW(nullptr, FALSE, (L"Global\\" + mutexName).c_str()));
        ASSERT_TRUE(open.IsValid());
        lines_.clear();
        EXPECT_EQ(Check(ini), 0);
        const wchar_t* opened = window[0] == L'A' ? L"Port Wizerd" : L"Port Dialog";
        EXPECT_EQ(Verdict(), std::vector<std::wstring>{base::Format(L"    ---> Now %s Open [%s] ...", opened, mutexName)});
        EXPECT_EQ(entry_.monitorInfo->busy, 1);
    }
    lines_.clear();
    EXPECT_EQ(Check(ini), 1);
    EXPECT_EQ(entry_.monitorInfo->busy, 0);
}

TEST_F(PortMonitorCheck, RecordCarriesWhatTheRemovalNeeds) {
    const TempIniFile ini = ProductIni();
    ASSERT_EQ(Check(ini), 1);
    const MonitorInfo* info = entry_.monitorInfo;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::wstring(info->name), monitor_.name());
    EXPECT_EQ(std::wstring(info->monitorKey), std::wstring(PRINT_MONITORS_KEY) + L"\\" + monitor_.name());
    EXPECT_STREQ(info->dllName, L"zvmon.dll");
    EXPECT_STREQ(info->environment, L"Windows x64");
    EXPECT_EQ(info->installed, 1);
    EXPECT_EQ(info->busy, 0);
    // The jobs were looked for only on P1, the one printer on the monitor's port, opened for use.
    EXPECT_EQ(world().openAccess, std::vector<DWORD>{0});
    EXPECT_EQ(world().printerLevels, std::vector<DWORD>{5});
    EXPECT_TRUE(world().calls.empty());
}

TEST_F(PortMonitorCheck, NameAndEnvironmentFollowWindows) {
    world().monitors.push_back(L"ZvTestMon9x");
    struct Case {
        uint16_t osKind;
        uint32_t osFlags;
        const wchar_t* environment;
        DWORD printerLevel;
        bool product;  // the NT name rather than the 9x one
    } cases[] = {
        {10, 0x3, L"Windows x64", 5, true},
        {6, 0x1, L"Windows NT x86", 5, true},
        {4, 0x0, L"Windows NT x86", 5, true},
        {2, 0x0, L"Windows 4.0", 2, false},
    };
    const TempIniFile ini = ProductIni();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.osKind);
        world().printerLevels.clear();
        EXPECT_EQ(Check(ini, c.osKind, c.osFlags), 1);
        ASSERT_NE(entry_.monitorInfo, nullptr);
        EXPECT_EQ(std::wstring(entry_.monitorInfo->name), c.product ? monitor_.name() : L"ZvTestMon9x");
        EXPECT_STREQ(entry_.monitorInfo->environment, c.environment);
        EXPECT_EQ(world().printerLevels, std::vector<DWORD>{c.printerLevel});
    }
}

TEST_F(PortMonitorCheck, NoMonitorForThisWindowsIsNothingToCheck) {
    const TempIniFile ini = Ini(L"OS_WIN9x=ZvTestMon9x\r\n");
    EXPECT_EQ(Check(ini), 1);
    EXPECT_EQ(entry_.monitorInfo, nullptr);
    EXPECT_TRUE(lines_.empty());
    EXPECT_TRUE(world().printerLevels.empty());
    EXPECT_EQ(CheckPortMonitorReady(nullptr, nullptr, nullptr, ini.path()), 1);
}

TEST(MonitorPortKeys, OnlyAKeyUnderTheMonitorsPortsIsItsPort) {
    const TestMonitorKey monitor(L"Keys");
    monitor.AddPortKey(L"MonA", 0);
    const TestMonitorKey other(L"KeysOther");
    other.AddPortKey(L"OtherA", 0);
    struct Case {
        const wchar_t* port;
        PortKeyPresence want;
    } cases[] = {
        {L"MonA", PortKeyPresence::Present},
        {L"mona", PortKeyPresence::Present},  // key names ignore case
        {L"OtherA", PortKeyPresence::Missing},
        {L"", PortKeyPresence::Missing},
        {L"\\\\server\\printer", PortKeyPresence::Missing},
        {L"..\\..\\Monitors", PortKeyPresence::Missing},
        {nullptr, PortKeyPresence::Missing},
    };
    for (const Case& c : cases) {
        DWORD error = 77;
        EXPECT_EQ(QueryMonitorPort(monitor.name().c_str(), c.port, &error), c.want) << (c.port ? c.port : L"null");
        EXPECT_EQ(error, 0u);
    }
    const std::wstring longPort(300, L'p');
    EXPECT_EQ(QueryMonitorPort(monitor.name().c_str(), longPort.c_str(), nullptr), PortKeyPresence::Missing);
    EXPECT_EQ(IsMonitorPort(monitor.name().c_str(), L"MonA"), 1);
    EXPECT_EQ(IsMonitorPort(L"ZvTestMonNoSuchMonitor", L"MonA"), 0);
}

}  // namespace
