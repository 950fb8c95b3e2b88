// The fixture of the worker tests: the worker thread against the stand-in library with
// simulated units, on a made-up PC with one Ethernet adapter, reporting to a
// message-only window on the test thread, which plays the main dialog.
#pragma once

#include "core/worker/CommandThread.h"

#include "base/DebugOut.h"
#include "core/settings/AppSettings.h"
#include "core/wifi/WlanClient.h"
#include "tests/core/wifi/FakeNetworkApi.h"
#include "tests/core/wifi/FakeWlanApi.h"
#include "tests/core/worker/WorkerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace worker_test {

inline bool Contains(const std::vector<std::string>& lines, std::string_view text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

inline size_t CountLines(const std::vector<std::string>& lines, std::string_view text) {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh adapter identity for every test: the first cycle sweeps the previous
        // test's adapter, and its units with it, out of the process-wide list.
        static int generation = 0;
        GUID guid = {0x5a1e0000u + static_cast<unsigned>(++generation), 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
        pc_.Add(GuidName(guid), L"Ethernet", IF_TYPE_ETHERNET_CSMACD, Ipv4(192, 168, 10, 2));
        pc_.ipRows = {FakeNetworkApi::PrimaryRow(Ipv4(127, 0, 0, 1), Ipv4(255, 0, 0, 0)),
                      FakeNetworkApi::PrimaryRow(Ipv4(192, 168, 10, 2), Ipv4(255, 255, 255, 0))};
        pc_.hostAddresses = {Ipv4(192, 168, 10, 2)};
        SetNetworkApi(&pc_);
        SetWlanApi(&wlan_);
        CWlanClient::GetInstance().Open();
        base::SetDebugSink([this](std::wstring_view line) {
            std::lock_guard<std::mutex> hold(debugLock_);
            debug_.emplace_back(line);
        });
    }

    void TearDown() override {
        Stop();
        base::SetDebugSink(nullptr);
        CWlanClient::GetInstance().Close();
        SetWlanApi(nullptr);
        SetNetworkApi(nullptr);
    }

    void Start(DWORD tickMs = 2) {
        CCommandThread::Options options;
        options.tickMs = tickMs;
        options.switchWait = {5, 30};
        worker_ = std::make_unique<CCommandThread>(options);
        ASSERT_TRUE(worker_->CreateSuspended());
        worker_->NotifyWnd = recorder_.Handle();
        ASSERT_TRUE(worker_->Resume());
    }

    // As the main dialog's exit: StopRequest, then the event, then a wait on the thread
    // that keeps handling sent messages.
    void Stop() {
        if (!worker_) return;
        worker_->StopRequest = 1;
        worker_->OsDetectEvent.Set();
        HANDLE h = worker_->Handle();
        bool ended = PumpUntil([h] { return ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }, 10000);
        EXPECT_TRUE(ended) << "the worker did not end";
        if (ended) worker_.reset();
        else worker_.release();  // never free an object a running thread uses
    }

    // Hands a command over and waits until the worker has finished it.
    void Run(int command, int phase, int row = 0, const DeviceIdentity* target = nullptr) {
        const size_t before = recorder_.Count(WM_THREAD_UPDATE);
        ASSERT_TRUE(worker_->HandOver(command, phase, row, target));
        ASSERT_TRUE(PumpUntil([&] {
            return worker_->PendingCommand.load() == 0 && recorder_.Count(WM_THREAD_UPDATE) > before;
        })) << "command " << command << " did not finish";
        // The reply is posted right after the command is cleared; let it arrive.
        PumpFor(5);
    }

    // Waits until the first search of the worker has listed `rows` rows.
    void SearchAndWait(size_t rows) {
        Run(CMD_SEARCH, PHASE_SEARCHING);
        ASSERT_EQ(Rows().size(), rows);
    }

    // Writes the world, starts the worker and has it search until it lists `rows` rows.
    void StartWith(const WorldSetup& world, size_t rows, DWORD tickMs = 2) {
        world_.Write(world);
        Start(tickMs);
        SearchAndWait(rows);
    }

    // One unit with one mass-storage device; returns the device as the user chose it.
    DeviceIdentity StartWithMassStorage() {
        WorldSetup world;
        world.units = {MakeUnit(1, 1)};
        world.units[0].interfaces[0].interfaceClass = 8;
        StartWith(world, 1);
        return Rows()[0].Identity();
    }

    // One unit with two mass-storage devices, both connected.
    void StartWithTwoConnectedDrives() {
        WorldSetup world;
        world.units = {MakeUnit(1, 2)};
        for (InterfaceSetup& f : world.units[0].interfaces) f.interfaceClass = 8;
        StartWith(world, 2);
        ConnectMassStorage(0);
        ConnectMassStorage(1);
    }

    // One unit with two devices, the first connected, on long ticks: after each command
    // the worker sleeps half a second, and sees a stop there before it would take the
    // next command.
    void StartSlowWithTwoDevicesFirstConnected() {
        WorldSetup world;
        world.units = {MakeUnit(1, 2)};
        StartWith(world, 2, 50);
        Connect(0);
    }

    // Hands a command over and waits until the worker waits for Windows in `phase`.
    void RunUntilPhase(int command, int phase, int row, const DeviceIdentity& chosen, int waitPhase) {
        ASSERT_TRUE(worker_->HandOver(command, phase, row, &chosen));
        ASSERT_TRUE(PumpUntil([&] { return worker_->ThreadPhase.load() == waitPhase; }));
    }

    // Connects a mass-storage row and reports its arrival as Windows would.
    void ConnectMassStorage(int row) {
        RunUntilPhase(CMD_CONNECT, PHASE_CONNECTING, row, Rows()[row].Identity(), PHASE_WAIT_ARRIVAL);
        worker_->OsDetectEvent.Set();
        ASSERT_TRUE(PumpUntil([&] { return worker_->PendingCommand.load() == 0; }));
    }

    std::vector<RowCopy> Rows() const { return WorkerModel().CopyRows(false); }

    // Connects the device a row shows now, as the user chose it; returns what it showed.
    DeviceIdentity Connect(int row) {
        const DeviceIdentity chosen = Rows()[row].Identity();
        Run(CMD_CONNECT, PHASE_CONNECTING, row, &chosen);
        return chosen;
    }

    // Lets the worker run `n` whole cycles.
    void Cycles(int n) {
        for (int i = 0; i < n; ++i) {
            const size_t seen = DebugCount(L"QueryCurrentCondition End!");
            PumpUntil([&] { return DebugCount(L"QueryCurrentCondition End!") > seen; });
        }
    }

    size_t DebugCount(std::wstring_view text) {
        std::lock_guard<std::mutex> hold(debugLock_);
        return static_cast<size_t>(std::count_if(debug_.begin(), debug_.end(), [&](const std::wstring& l) {
            return l.find(text) != std::wstring::npos;
        }));
    }
    std::vector<std::wstring> Debug() {
        std::lock_guard<std::mutex> hold(debugLock_);
        return debug_;
    }

    FakeNetworkApi pc_;
    FakeWlanApi wlan_;
    StandInWorld world_{L"thread"};
    NotifyRecorder recorder_;
    std::unique_ptr<CCommandThread> worker_;
    std::mutex debugLock_;
    std::vector<std::wstring> debug_;
};

// A Wi-Fi adapter on "Home" whose easy-connection network is "Office", new in every test.
class EasyConnectionTest : public WorkerTest {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        static unsigned generation = 0;
        const GUID guid = {0x3c0ffee0u + ++generation, 0x1, 0x2, {8, 7, 6, 5, 4, 3, 2, 1}};
        pc_.Add(GuidName(guid), L"Wi-Fi", IF_TYPE_IEEE80211, Ipv4(192, 168, 20, 2));
        wifi_ = &wlan_.Add(guid);
        wifi_->state = wlan_interface_state_connected;
        wifi_->profile = L"Home";
        wifi_->networks = {{L"Home", "Home"}, {L"Office", "Office"}};
        AppSettings::GetInstance().AddEasyConnect(L"Wi-Fi", L"Office");
    }

    void TearDown() override {
        WorkerTest::TearDown();
        AppSettings& settings = AppSettings::GetInstance();
        std::lock_guard<std::recursive_mutex> hold(settings.Lock());
        settings.easyConnectList.clear();
    }

    FakeWlanInterface* wifi_ = nullptr;
};

}  // namespace worker_test
