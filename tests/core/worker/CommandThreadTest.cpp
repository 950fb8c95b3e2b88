// The worker thread against the stand-in library with simulated units, on a made-up PC
// with one Ethernet adapter, reporting to a message-only window.
#include "core/worker/CommandThread.h"

#include "base/DebugOut.h"
#include "core/settings/AppSettings.h"
#include "core/wifi/WlanClient.h"
#include "tests/core/wifi/FakeNetworkApi.h"
#include "tests/core/wifi/FakeWlanApi.h"
#include "tests/core/worker/WorkerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace worker_test;

namespace {

bool Contains(const std::vector<std::string>& lines, std::string_view text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

size_t CountLines(const std::vector<std::string>& lines, std::string_view text) {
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
        worker_->HandOver(command, phase, row, target);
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
    void StartWith(const WorldSetup& world, size_t rows) {
        world_.Write(world);
        Start();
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

    // Hands a command over and waits until the worker waits for Windows in `phase`.
    void RunUntilPhase(int command, int phase, int row, const DeviceIdentity& chosen, int waitPhase) {
        worker_->HandOver(command, phase, row, &chosen);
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

// ---- the main road ----

TEST_F(WorkerTest, SearchConnectPollLoseDisconnect) {
    WorldSetup world;
    world.units = {MakeUnit(1, 2), MakeUnit(2, 0)};
    StartWith(world, 3);
    EXPECT_TRUE(worker_->FirstSearchDone.load());
    std::vector<RowCopy> rows = Rows();
    EXPECT_FALSE(rows[0].placeholder);
    EXPECT_TRUE(rows[2].placeholder);
    EXPECT_EQ(rows[0].device.status, STATUS_ABLE_TO_CONNECT);

    // Connect row 1 with the identity the user chose.
    world_.ClearCallLog();
    const DeviceIdentity chosen = rows[1].Identity();
    Run(CMD_CONNECT, PHASE_CONNECTING, 1, &chosen);
    EXPECT_EQ(worker_->ThreadPhase.load(), PHASE_NONE);
    rows = Rows();
    EXPECT_TRUE(rows[1].device.connected);
    EXPECT_FALSE(rows[0].device.connected);
    EXPECT_EQ(rows[1].device.status, STATUS_YOU_ARE_USING);
    std::vector<std::string> calls = world_.CallLog();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().rfind("ConnectDevice 192.168.10.21 K1-1 -> 1", 0), 0u) << calls.front();
    EXPECT_TRUE(Contains(calls, "SearchServers 192.168.10.255"));
    const Message& update = recorder_.Messages().back();
    EXPECT_EQ(update.msg, WM_THREAD_UPDATE);
    EXPECT_EQ(update.wParam, 1u);
    EXPECT_EQ(update.lParam, 0);
    EXPECT_FALSE(update.sent);

    // The unit drops the connection: the poll reports (row, -1) and searches again.
    recorder_.Clear();
    world.units[0].interfaces[1].loseConnection = true;
    world_.Write(world);
    ASSERT_TRUE(PumpUntil([&] { return recorder_.Count(WM_DEVICE_LOST) > 0 && recorder_.Count(WM_THREAD_UPDATE) > 0; }));
    const Message lost = recorder_.Messages().front();
    EXPECT_EQ(lost.msg, WM_DEVICE_LOST);
    EXPECT_EQ(static_cast<int>(lost.wParam), 1);
    EXPECT_EQ(lost.lParam, -1);
    EXPECT_FALSE(Rows()[1].device.connected);

    // Connect again and disconnect through the command.
    world.units[0].interfaces[1].loseConnection = false;
    world_.Write(world);
    Run(CMD_CONNECT, PHASE_CONNECTING, 1, &chosen);
    ASSERT_TRUE(Rows()[1].device.connected);
    world_.ClearCallLog();
    Run(CMD_DISCONNECT, PHASE_DISCONNECTING, 1, &chosen);
    EXPECT_FALSE(Rows()[1].device.connected);
    EXPECT_EQ(Rows()[1].device.status, STATUS_ABLE_TO_CONNECT);
    EXPECT_TRUE(Contains(world_.CallLog(), "DisconnectDevice 192.168.10.21 K1-1 -> 1"));
}

TEST_F(WorkerTest, AUnitMissingOneSearchIsListedUntilTheNextAndKeepsItsDevicesWhenItsListFails) {
    WorldSetup world;
    world.units = {MakeUnit(1, 2), MakeUnit(2, 1)};
    StartWith(world, 3);

    world.units[0].failDeviceList = true;
    world.units.pop_back();
    world_.Write(world);
    SearchAndWait(3);  // unit 2 missed one search; unit 1 keeps its two devices
    SearchAndWait(2);
}

TEST_F(WorkerTest, AUnitReachedThroughAnotherAdapterTakesItsDevicesAlong) {
    // A second adapter; the route towards the unit decides which adapter lists it.
    const GUID secondGuid = {0x5a1effffu, 0x1111, 0x2222, {8, 7, 6, 5, 4, 3, 2, 1}};
    pc_.Add(GuidName(secondGuid), L"Ethernet 2", IF_TYPE_ETHERNET_CSMACD, Ipv4(192, 168, 20, 2));
    pc_.hostAddresses = {Ipv4(192, 168, 10, 2), Ipv4(192, 168, 20, 2)};
    pc_.routeAnswer = Ipv4(192, 168, 10, 2);
    WorldSetup world;
    world.units = {MakeUnit(1, 2)};
    StartWith(world, 2);

    // For one search the unit is listed twice: under the first adapter until the next
    // sweep, and under the second, which must get the devices the search read.
    pc_.routeAnswer = Ipv4(192, 168, 20, 2);
    SearchAndWait(4);
    const std::vector<RowCopy> rows = Rows();
    EXPECT_FALSE(rows[2].placeholder);
    EXPECT_FALSE(rows[3].placeholder);
    SearchAndWait(2);
    EXPECT_FALSE(Rows()[0].placeholder);
}

TEST_F(WorkerTest, OneSearchTakesAtMostEightUnitsAndSixteenDevicesEachWhateverTheCounts) {
    WorldSetup world;
    for (int u = 0; u < 10; ++u) world.units.push_back(MakeUnit(u, 1));
    world.units[0] = MakeUnit(0, 20);
    world.units[0].reportedDeviceCount = 99;
    world.reportedSearchCount = 1000;
    StartWith(world, 16 + 7);
    EXPECT_EQ(Rows().back().unit.hostName, std::string("unit7"));
}

TEST_F(WorkerTest, ADeviceWhoseSecondInterfaceFailsStaysPartlyConnectedAndUnmarked) {
    WorldSetup world;
    UnitSetup unit = MakeUnit(1, 0);
    for (int i = 0; i < 3; ++i) {
        InterfaceSetup f;
        f.key = "K" + std::to_string(i);
        f.speed = "H1M";  // one physical device, three interfaces
        f.failConnect = i == 1;
        unit.interfaces.push_back(f);
    }
    world.units = {unit};
    StartWith(world, 1);
    world_.ClearCallLog();
    Connect(0);

    const std::vector<std::string> calls = world_.CallLog();
    EXPECT_EQ(CountLines(calls, "ConnectDevice"), 2u);
    EXPECT_TRUE(Contains(calls, "ConnectDevice 192.168.10.21 K0 -> 1"));
    EXPECT_TRUE(Contains(calls, "ConnectDevice 192.168.10.21 K1 -> 0"));
    EXPECT_FALSE(Rows()[0].device.connected);
}

TEST_F(WorkerTest, ARowThatNoLongerShowsTheChosenDeviceIsLeftAlone) {
    WorldSetup world;
    world.units = {MakeUnit(1, 2)};
    StartWith(world, 2);
    const DeviceIdentity chosen = Rows()[1].Identity();

    // The chosen device went away; row 1 does not exist, row 0 shows another device.
    world.units[0].interfaces.pop_back();
    world_.Write(world);
    SearchAndWait(1);
    world_.ClearCallLog();
    Run(CMD_CONNECT, PHASE_CONNECTING, 0, &chosen);
    EXPECT_FALSE(Contains(world_.CallLog(), "ConnectDevice"));
    EXPECT_FALSE(Rows()[0].device.connected);
    EXPECT_EQ(worker_->ThreadPhase.load(), PHASE_NONE);
}

// ---- the command hand-over ----

TEST_F(WorkerTest, TheLockIsReleasedOnlyByACycleThatTookACommand) {
    world_.Write({});
    Start();
    Cycles(2);
    // Idle cycles leave the lock free (count one).
    ASSERT_TRUE(worker_->CommandLock.Lock(0));
    // Taken by the user interface, command not stored yet: idle cycles must not free it.
    Cycles(3);
    EXPECT_FALSE(worker_->CommandLock.Lock(0));
    // Phase and row first, command last, as HandOver does it.
    worker_->ThreadPhase = PHASE_SEARCHING;
    worker_->CommandRow = 0;
    worker_->PendingCommand = CMD_SEARCH;
    ASSERT_TRUE(PumpUntil([&] { return worker_->PendingCommand.load() == 0; }));
    // Freed once, to a count of one: a second take succeeds, a third does not.
    ASSERT_TRUE(PumpUntil([&] { return worker_->CommandLock.Lock(0); }));
    EXPECT_FALSE(worker_->CommandLock.Lock(0));
    EXPECT_EQ(worker_->ThreadPhase.load(), PHASE_SEARCHING);  // a search leaves the phase
    worker_->CommandLock.Unlock();
    Cycles(2);
    EXPECT_TRUE(worker_->CommandLock.Lock(0));
    worker_->CommandLock.Unlock();
}

TEST_F(WorkerTest, AnUnknownCommandIsDropped) {
    world_.Write({});
    Start();
    worker_->HandOver(99, 3);
    ASSERT_TRUE(PumpUntil([&] { return worker_->PendingCommand.load() == 0; }));
    EXPECT_EQ(worker_->ThreadPhase.load(), PHASE_NONE);
    ASSERT_TRUE(PumpUntil([&] { return worker_->CommandLock.Lock(0); }));
    worker_->CommandLock.Unlock();
}

TEST_F(WorkerTest, ASecondCommandWaitsForTheFirst) {
    WorldSetup world;
    world.units = {MakeUnit(1, 1)};
    StartWith(world, 1);
    world.connectDelayMs = 300;
    world_.Write(world);
    const DeviceIdentity chosen = Rows()[0].Identity();
    worker_->HandOver(CMD_CONNECT, PHASE_CONNECTING, 0, &chosen);

    std::atomic<bool> handedOver{false};
    std::atomic<int> connectedWhenHandedOver{-1};
    std::thread second([&] {
        worker_->HandOver(CMD_SEARCH, PHASE_SEARCHING);
        connectedWhenHandedOver = Contains(world_.CallLog(), "ConnectDevice 192.168.10.21 K1-0 -> 1") ? 1 : 0;
        handedOver = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return handedOver.load(); }, 10000));
    second.join();
    EXPECT_EQ(connectedWhenHandedOver.load(), 1);
    ASSERT_TRUE(PumpUntil([&] { return worker_->PendingCommand.load() == 0 && recorder_.Count(WM_THREAD_UPDATE) >= 3; }));
    EXPECT_TRUE(Rows()[0].device.connected);
}

TEST_F(WorkerTest, CheckRepliesChangedThenUnchangedThenChangedAfterAStatusChange) {
    WorldSetup world;
    world.units = {MakeUnit(1, 2)};
    StartWith(world, 2);

    Run(CMD_CHECK, PHASE_SEARCHING);
    EXPECT_EQ(recorder_.Messages().back().wParam, 1u);
    Run(CMD_CHECK, PHASE_SEARCHING);
    EXPECT_EQ(recorder_.Messages().back().wParam, 2u);
    EXPECT_EQ(worker_->ThreadPhase.load(), PHASE_SEARCHING);  // a check leaves the phase

    world.units[0].interfaces[1].status = STATUS_USED_BY_OTHER;
    world_.Write(world);
    Run(CMD_CHECK, PHASE_SEARCHING);
    EXPECT_EQ(recorder_.Messages().back().wParam, 1u);
    EXPECT_EQ(Rows()[1].device.status, STATUS_USED_BY_OTHER);
    EXPECT_EQ(worker_->LastCheckCount, 2);
    EXPECT_EQ(DebugCount(L"Search Start1\n"), 3u);
}

TEST_F(WorkerTest, CheckWithoutUnitsCountsZero) {
    world_.Write({});
    Start();
    Run(CMD_CHECK, PHASE_SEARCHING);
    EXPECT_EQ(recorder_.Messages().back().wParam, 2u);  // 0 devices, as LastCheckCount was
    EXPECT_EQ(worker_->LastCheckCount, 0);
}

TEST_F(WorkerTest, EasyConnectionWithNothingToSwitchRepliesZeroAndDoesNotSearch) {
    world_.Write({});
    Start();
    Cycles(2);  // the first cycle finds the adapter new and searches
    world_.ClearCallLog();
    const size_t searches = DebugCount(L"Search Start0");
    Run(CMD_EASYCONNECT_APPLY, PHASE_EASYCONNECT_APPLY);
    EXPECT_EQ(recorder_.Messages().back().lParam, 0x50000);
    Run(CMD_EASYCONNECT_CANCEL, PHASE_EASYCONNECT_CANCEL);
    EXPECT_EQ(recorder_.Messages().back().lParam, 0x60000);
    EXPECT_EQ(worker_->ThreadPhase.load(), PHASE_NONE);
    EXPECT_FALSE(Contains(world_.CallLog(), "SearchServers"));
    EXPECT_EQ(DebugCount(L"Search Start0"), searches);
}

TEST_F(WorkerTest, EasyConnectionDisconnectsTheDevicesSwitchesAndSearches) {
    // A Wi-Fi adapter on "Home" whose easy-connection network is "Office".
    const GUID wifiGuid = {0x3c0ffee0u, 0x1, 0x2, {8, 7, 6, 5, 4, 3, 2, 1}};
    pc_.Add(GuidName(wifiGuid), L"Wi-Fi", IF_TYPE_IEEE80211, Ipv4(192, 168, 20, 2));
    FakeWlanInterface& wifi = wlan_.Add(wifiGuid);
    wifi.state = wlan_interface_state_connected;
    wifi.profile = L"Home";
    wifi.networks = {{L"Home", "Home"}, {L"Office", "Office"}};
    AppSettings& settings = AppSettings::GetInstance();
    settings.AddEasyConnect(L"Wi-Fi", L"Office");

    WorldSetup world;
    world.units = {MakeUnit(1, 1)};
    StartWith(world, 1);
    Connect(0);
    ASSERT_TRUE(Rows()[0].device.connected);

    const size_t searches = DebugCount(L"Search Start0");
    Run(CMD_EASYCONNECT_APPLY, PHASE_DISCONNECT_CONNECTED);
    EXPECT_EQ(recorder_.Messages().back().lParam, 0x50001);
    EXPECT_FALSE(Rows()[0].device.connected);
    EXPECT_EQ(DebugCount(L"Search Start0"), searches + 1);
    EXPECT_EQ(wifi.profile, L"Office");

    Run(CMD_EASYCONNECT_CANCEL, PHASE_EASYCONNECT_CANCEL);
    EXPECT_EQ(recorder_.Messages().back().lParam, 0x60001);
    EXPECT_EQ(wifi.profile, L"Home");
    EXPECT_EQ(DebugCount(L"Search Start0"), searches + 2);

    std::lock_guard<std::recursive_mutex> hold(settings.Lock());
    settings.easyConnectList.clear();
}

TEST_F(WorkerTest, DisconnectAllRepliesWithASentMessage) {
    WorldSetup world;
    world.units = {MakeUnit(1, 2)};
    world.units[0].interfaces[0].interfaceClass = 8;  // mass storage: no wait here
    StartWith(world, 2);
    ConnectMassStorage(0);
    Connect(1);
    ASSERT_TRUE(Rows()[0].device.connected && Rows()[1].device.connected);

    std::vector<int> phasesSeen;
    const size_t searches = DebugCount(L"Search Start0");
    recorder_.Clear();
    recorder_.onMessage = [&](const Message&) { phasesSeen.push_back(worker_->ThreadPhase.load()); };
    Run(CMD_DISCONNECT_ALL, PHASE_EXIT_DISCONNECT);
    ASSERT_EQ(recorder_.Count(WM_THREAD_UPDATE), 1u);
    const Message reply = recorder_.Messages().back();
    EXPECT_TRUE(reply.sent);
    EXPECT_EQ(reply.wParam, 1u);
    EXPECT_EQ(phasesSeen, std::vector<int>{PHASE_NONE});
    EXPECT_FALSE(Rows()[0].device.connected);
    EXPECT_FALSE(Rows()[1].device.connected);
    EXPECT_EQ(DebugCount(L"Search Start0"), searches);  // no search after disconnect-all
}

TEST_F(WorkerTest, TheWaitForTheEndAnswersTheSentReplyOfDisconnectAll) {
    WorldSetup world;
    world.units = {MakeUnit(1, 1)};
    StartWith(world, 1);
    Connect(0);

    // As the exit does it: disconnect all, then stop and wait. Nothing is dispatched
    // until the wait, so the worker is inside SendMessage when it begins.
    recorder_.Clear();
    worker_->HandOver(CMD_DISCONNECT_ALL, PHASE_EXIT_DISCONNECT);
    while (worker_->PendingCommand.load() != 0) ::Sleep(1);
    worker_->StopRequest = 1;
    worker_->OsDetectEvent.Set();
    ASSERT_TRUE(worker_->WaitForEnd(10000));
    ASSERT_EQ(recorder_.Count(WM_THREAD_UPDATE), 1u);
    EXPECT_TRUE(recorder_.Messages().back().sent);
    EXPECT_FALSE(Rows()[0].device.connected);
}

TEST_F(WorkerTest, AMassStorageConnectWaitsForWindowsAndAnOldEventDoesNotEndTheWait) {
    const DeviceIdentity chosen = StartWithMassStorage();

    worker_->OsDetectEvent.Set();  // left over from an earlier arrival
    recorder_.Clear();
    RunUntilPhase(CMD_CONNECT, PHASE_CONNECTING, 0, chosen, PHASE_WAIT_ARRIVAL);
    PumpFor(100);
    EXPECT_EQ(worker_->ThreadPhase.load(), PHASE_WAIT_ARRIVAL);
    EXPECT_EQ(recorder_.Count(WM_THREAD_UPDATE), 0u);
    EXPECT_FALSE(Rows()[0].device.connected);

    worker_->OsDetectEvent.Set();  // Windows reports the arrival
    ASSERT_TRUE(PumpUntil([&] { return worker_->PendingCommand.load() == 0 && recorder_.Count(WM_THREAD_UPDATE) > 0; }));
    EXPECT_TRUE(Rows()[0].device.connected);

    // The disconnect waits for the removal in the same way.
    RunUntilPhase(CMD_DISCONNECT, PHASE_DISCONNECTING, 0, chosen, PHASE_WAIT_REMOVAL);
    worker_->OsDetectEvent.Set();
    ASSERT_TRUE(PumpUntil([&] { return worker_->PendingCommand.load() == 0; }));
    EXPECT_FALSE(Rows()[0].device.connected);
}

TEST_F(WorkerTest, AHandOverWaitingBehindAMassStorageWaitStillHearsOfTheArrival) {
    const DeviceIdentity chosen = StartWithMassStorage();
    RunUntilPhase(CMD_CONNECT, PHASE_CONNECTING, 0, chosen, PHASE_WAIT_ARRIVAL);

    // Windows reports the arrival with a sent message while this thread waits to hand
    // over the next command.
    recorder_.onDeviceChange = [&] { worker_->OsDetectEvent.Set(); };
    std::thread windows([&] {
        ::Sleep(50);
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(recorder_.Handle(), WM_DEVICECHANGE, 0x8000, 0, SMTO_NORMAL, 5000, &answer);
    });
    worker_->HandOver(CMD_SEARCH, PHASE_SEARCHING);
    windows.join();
    EXPECT_TRUE(Rows()[0].device.connected);
    ASSERT_TRUE(PumpUntil([&] { return worker_->PendingCommand.load() == 0; }));
}

TEST_F(WorkerTest, AnExitDuringTheMassStorageWaitEndsTheWorker) {
    const DeviceIdentity chosen = StartWithMassStorage();
    RunUntilPhase(CMD_CONNECT, PHASE_CONNECTING, 0, chosen, PHASE_WAIT_ARRIVAL);
    Stop();
    EXPECT_FALSE(worker_);
}

TEST_F(WorkerTest, AnExitBetweenTwoMassStorageWaitsEndsTheWorker) {
    WorldSetup world;
    world.units = {MakeUnit(1, 2)};
    for (InterfaceSetup& f : world.units[0].interfaces) f.interfaceClass = 8;
    StartWith(world, 2);
    ConnectMassStorage(0);
    ConnectMassStorage(1);

    // Before the switch both are disconnected, each waiting for Windows. The exit comes
    // during the first wait; its event ends that wait and the reset before the second
    // disconnect takes it back, so only StopRequest keeps the second wait from lasting.
    worker_->HandOver(CMD_EASYCONNECT_APPLY, PHASE_DISCONNECT_CONNECTED);
    ASSERT_TRUE(PumpUntil([&] { return worker_->ThreadPhase.load() == PHASE_WAIT_REMOVAL; }));
    Stop();
    EXPECT_FALSE(worker_);
}

// ---- the poll ----

TEST_F(WorkerTest, LostDevicesAreReportedAndSearchedForBeforeTheCyclesCommand) {
    WorldSetup world;
    world.units = {MakeUnit(1, 3)};
    world.units[0].interfaces[2].status = STATUS_NETWORK_ERROR;
    StartWith(world, 3);
    for (int row = 0; row < 2; ++row) {
        Connect(row);
    }

    // Both lost in one poll, and a check handed over for the same cycle: DataLock holds
    // the next cycle at its start meanwhile. (The user interface never hands over
    // holding DataLock; here nothing is pending, so the hand-over cannot wait.)
    worker_->DataLock.Lock();
    world.units[0].interfaces[0].loseConnection = true;
    world.units[0].interfaces[1].loseConnection = true;
    world_.Write(world);
    recorder_.Clear();
    worker_->HandOver(CMD_CHECK, PHASE_SEARCHING);
    const size_t searchesBefore = DebugCount(L"Search Start0");
    worker_->DataLock.Unlock();
    ASSERT_TRUE(PumpUntil([&] { return recorder_.Count(WM_THREAD_UPDATE) >= 2; }));
    const std::vector<Message>& got = recorder_.Messages();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].msg, WM_DEVICE_LOST);
    EXPECT_EQ(static_cast<int>(got[0].wParam), -1);
    EXPECT_EQ(got[0].lParam, -1);
    EXPECT_EQ(got[1].msg, WM_THREAD_UPDATE);
    EXPECT_EQ(got[1].wParam, 1u);
    EXPECT_EQ(got[1].lParam, 0);
    EXPECT_EQ(got[2].msg, WM_THREAD_UPDATE);  // the check's own reply
    const std::vector<std::wstring> lines = Debug();
    auto search = std::find(lines.begin(), lines.end(), L"Search Start0\n");
    auto check = std::find(lines.begin(), lines.end(), L"Search Start1\n");
    EXPECT_EQ(DebugCount(L"Search Start0"), searchesBefore + 1);
    EXPECT_TRUE(search < check);
    EXPECT_FALSE(Rows()[0].device.connected);
    EXPECT_FALSE(Rows()[1].device.connected);
}

TEST_F(WorkerTest, AConnectedRowWithAnotherStatusIsReportedEveryCycle) {
    WorldSetup world;
    world.units = {MakeUnit(1, 2)};
    StartWith(world, 2);
    Connect(1);

    // Another user takes it: (1, 0) in every cycle, and the row stays marked.
    world.units[0].interfaces[1].status = STATUS_NETWORK_ERROR;
    world.units[0].interfaces[1].loseConnection = true;
    world_.Write(world);
    ASSERT_TRUE(PumpUntil([&] { return recorder_.Count(WM_DEVICE_LOST) > 0; }));
    recorder_.Clear();
    Cycles(3);
    PumpFor(10);
    EXPECT_GE(recorder_.Count(WM_DEVICE_LOST), 2u);
    for (const Message& m : recorder_.Messages()) {
        if (m.msg != WM_DEVICE_LOST) continue;
        EXPECT_EQ(static_cast<int>(m.wParam), 1);
        EXPECT_EQ(m.lParam, 0);
    }
}

TEST_F(WorkerTest, OneLostRowIsReportedWithItsRow) {
    WorldSetup world;
    world.units = {MakeUnit(1, 2)};
    StartWith(world, 2);
    Connect(1);
    recorder_.Clear();
    world.units[0].interfaces[1].loseConnection = true;
    world_.Write(world);
    ASSERT_TRUE(PumpUntil([&] { return recorder_.Count(WM_DEVICE_LOST) > 0; }));
    EXPECT_EQ(static_cast<int>(recorder_.Messages().front().wParam), 1);
    EXPECT_EQ(recorder_.Messages().front().lParam, -1);
}

// ---- the unit's Wi-Fi ----

TEST_F(WorkerTest, ThePropertyRowsUnitWifiIsReadEachCycle) {
    WorldSetup world;
    world.units = {MakeUnit(1, 1), MakeUnit(2, 1)};
    world.units[1].wlanText = "WLANMODE=AP\\n\\rMAINCHAN=11\\n\\rSUBCHAN=3\\n\\rRSSI=-40";
    StartWith(world, 2);
    EXPECT_EQ(worker_->UnitRssi.load(), 255);

    worker_->PropertyRow = 1;
    ASSERT_TRUE(PumpUntil([&] { return worker_->UnitMainChannel.load() == 11; }));
    EXPECT_EQ(worker_->UnitApMode.load(), 1);
    EXPECT_EQ(worker_->UnitSubChannel.load(), 3);
    EXPECT_EQ(worker_->UnitRssi.load(), 216);

    // A text that does not follow the pattern changes nothing.
    world.units[1].wlanText = "WLANMODE=STATION-MODE-X\\n\\rMAINCHAN=1\\n\\rSUBCHAN=1\\n\\rRSSI=1";
    world_.Write(world);
    Cycles(3);
    EXPECT_EQ(worker_->UnitMainChannel.load(), 11);
    EXPECT_EQ(worker_->UnitApMode.load(), 1);

    worker_->PropertyRow = -1;
    ASSERT_TRUE(PumpUntil([&] { return worker_->UnitRssi.load() == 255; }));
}

// ---- the DAC amplifier's timer period ----

TEST_F(WorkerTest, TwoDacsBeginOneTimerPeriodAndTheFirstDisconnectEndsIt) {
    WorldSetup world;
    world.units = {MakeUnit(1, 2)};
    world.units[0].interfaces[0].product = "KVL-RM220 A";
    world.units[0].interfaces[1].product = "KVL-RM220 B";
    StartWith(world, 2);
    const DeviceIdentity first = Rows()[0].Identity();
    const DeviceIdentity second = Rows()[1].Identity();
    Run(CMD_CONNECT, PHASE_CONNECTING, 0, &first);
    EXPECT_EQ(worker_->TimerPeriod, 1u);
    Run(CMD_CONNECT, PHASE_CONNECTING, 1, &second);
    EXPECT_EQ(DebugCount(L"timePrecison=1\n"), 1u);
    Run(CMD_DISCONNECT, PHASE_DISCONNECTING, 0, &first);
    EXPECT_EQ(worker_->TimerPeriod, 0u);
    Run(CMD_DISCONNECT, PHASE_DISCONNECTING, 1, &second);
    EXPECT_EQ(worker_->TimerPeriod, 0u);
    // Destroying the worker with a period in force gives it back.
    Run(CMD_CONNECT, PHASE_CONNECTING, 0, &first);
    EXPECT_EQ(worker_->TimerPeriod, 1u);
}

// ---- the stop ----

TEST(WorkerStop, StopRequestDuringTheSleepsEndsRunWithinOneTick) {
    FakeNetworkApi pc;
    FakeWlanApi wlan;
    SetNetworkApi(&pc);
    SetWlanApi(&wlan);
    StandInWorld world(L"stop");
    {
        CCommandThread::Options options;
        // Long ticks, so that a busy machine's delays stay small beside one of them.
        options.tickMs = 500;
        CCommandThread worker(options);
        ASSERT_TRUE(worker.CreateSuspended());
        ASSERT_TRUE(worker.Resume());
        ::Sleep(800);  // in the second tick of the first cycle's sleeps
        const ULONGLONG start = ::GetTickCount64();
        worker.StopRequest = 1;
        ASSERT_EQ(::WaitForSingleObject(worker.Handle(), 10000), WAIT_OBJECT_0);
        // At most the tick under way, with room to spare; the rest of the cycle's
        // sleeps would have taken more than 3.5 s.
        EXPECT_LE(::GetTickCount64() - start, 1500u);
        DWORD code = 1;
        ::GetExitCodeThread(worker.Handle(), &code);
        EXPECT_EQ(code, 0u);
    }
    SetWlanApi(nullptr);
    SetNetworkApi(nullptr);
}

}  // namespace
