// The worker's cycle, commands and device operations against the stand-in library
// (fixture in WorkerFixture.h).
#include "core/worker/CommandThread.h"

#include "base/Seam.h"
#include "core/worker/TimerPeriod.h"
#include "tests/core/worker/WorkerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace worker_test;

namespace {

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

// The user chose the device at one row; before the worker runs the command a search
// has moved it to another, and the row it was chosen at shows another device.
struct MovedRowCase {
    const char* name;
    int command;
    int phase;
    // What the chosen device's command does, and what no command may do to the device
    // now at the row it was chosen at.
    const char* expectedCall;
    const char* otherDeviceCall;
};

void PrintTo(const MovedRowCase& c, std::ostream* out) { *out << c.name; }

class MovedRowTest : public WorkerTest, public ::testing::WithParamInterface<MovedRowCase> {};

TEST_P(MovedRowTest, ActsOnTheChosenDeviceWhereverItsRowMoved) {
    const MovedRowCase& c = GetParam();
    // Rows: A, B on unit 1, then C on unit 2.
    WorldSetup world;
    world.units = {MakeUnit(1, 2), MakeUnit(2, 1)};
    StartWith(world, 3);
    if (c.command == CMD_DISCONNECT) Connect(1);
    const DeviceIdentity chosen = Rows()[1].Identity();

    // A leaves: B is row 0 now, and row 1 shows C.
    world.units[0].interfaces.erase(world.units[0].interfaces.begin());
    world_.Write(world);
    SearchAndWait(2);
    world_.ClearCallLog();
    Run(c.command, c.phase, 1, &chosen);

    const std::vector<std::string> calls = world_.CallLog();
    EXPECT_TRUE(Contains(calls, c.expectedCall)) << "the chosen device was left alone";
    EXPECT_FALSE(Contains(calls, c.otherDeviceCall)) << "the device now at the chosen row was touched";
    const std::vector<RowCopy> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].device.connected != 0, c.command == CMD_CONNECT);
    EXPECT_FALSE(rows[1].device.connected);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MovedRowTest,
    ::testing::Values(MovedRowCase{"Connect", CMD_CONNECT, PHASE_CONNECTING, "ConnectDevice 192.168.10.21 K1-1 -> 1",
                                   "ConnectDevice 192.168.10.22"},
                      MovedRowCase{"Disconnect", CMD_DISCONNECT, PHASE_DISCONNECTING,
                                   "DisconnectDevice 192.168.10.21 K1-1 -> 1", "DisconnectDevice 192.168.10.22"}),
    [](const ::testing::TestParamInfo<MovedRowCase>& info) { return std::string(info.param.name); });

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

TEST_F(WorkerTest, EasyConnectionWithNothingToSwitchRepliesZeroAndLeavesTheListAlone) {
    WorldSetup world;
    world.units = {MakeUnit(1, 1)};
    StartWith(world, 1);
    world_.ClearCallLog();
    const size_t searches = DebugCount(L"Search Start0");
    Run(CMD_EASYCONNECT_APPLY, PHASE_EASYCONNECT_APPLY);
    EXPECT_EQ(recorder_.Messages().back().lParam, 0x50000);
    Run(CMD_EASYCONNECT_CANCEL, PHASE_EASYCONNECT_CANCEL);
    EXPECT_EQ(recorder_.Messages().back().lParam, 0x60000);
    EXPECT_EQ(worker_->ThreadPhase.load(), PHASE_NONE);
    EXPECT_FALSE(Contains(world_.CallLog(), "SearchServers"));
    EXPECT_EQ(DebugCount(L"Search Start0"), searches);

    // No search, so no sweep either: the next search keeps the unit, and a device
    // connected meanwhile stays marked.
    ASSERT_EQ(Rows().size(), 1u);
    Connect(0);
    SearchAndWait(1);
    EXPECT_TRUE(Rows()[0].device.connected);
}

TEST_F(EasyConnectionTest, DisconnectsTheDevicesSwitchesAndSearches) {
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
    EXPECT_EQ(wifi_->profile, L"Office");

    Run(CMD_EASYCONNECT_CANCEL, PHASE_EASYCONNECT_CANCEL);
    EXPECT_EQ(recorder_.Messages().back().lParam, 0x60001);
    EXPECT_EQ(wifi_->profile, L"Home");
    EXPECT_EQ(DebugCount(L"Search Start0"), searches + 2);
}

TEST_F(EasyConnectionTest, TheCommandSweepsTheUnitsAfterItsDisconnects) {
    WorldSetup world;
    world.units = {MakeUnit(1, 1), MakeUnit(2, 1)};
    StartWith(world, 2);

    // Unit 2 goes after the last search found it: the search after the switch must not
    // list it any more.
    world.units.pop_back();
    world_.Write(world);
    Run(CMD_EASYCONNECT_APPLY, PHASE_EASYCONNECT_APPLY);
    ASSERT_EQ(recorder_.Messages().back().lParam, 0x50001);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].unit.hostName, std::string("unit1"));

    // Unit 1, with a device connected, misses the last search: its device is still
    // disconnected before the switch, and not just dropped from the list.
    Connect(0);
    world.failSearch = true;
    world_.Write(world);
    SearchAndWait(1);
    world.failSearch = false;
    world_.Write(world);
    world_.ClearCallLog();
    Run(CMD_EASYCONNECT_CANCEL, PHASE_DISCONNECT_CONNECTED);
    EXPECT_EQ(recorder_.Messages().back().lParam, 0x60001);
    EXPECT_TRUE(Contains(world_.CallLog(), "DisconnectDevice 192.168.10.21 K1-0 -> 1"));
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_FALSE(Rows()[0].device.connected);
    EXPECT_EQ(Rows()[0].device.status, STATUS_ABLE_TO_CONNECT);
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
    StartWithTwoConnectedDrives();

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

    // Beside the one message, both devices by name.
    const std::vector<LostDeviceNotice> notices = worker_->TakeLostDevices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].row, -1);
    EXPECT_EQ(notices[0].reason, -1);
    ASSERT_EQ(notices[0].devices.size(), 2u);
    EXPECT_EQ(notices[0].devices[0].displayName, "Device 1-0");
    EXPECT_EQ(notices[0].devices[1].displayName, "Device 1-1");
}

TEST_F(WorkerTest, AConnectedRowWithAnotherStatusIsReportedEveryCycle) {
    WorldSetup world;
    world.units = {MakeUnit(1, 2)};
    StartWith(world, 2);
    const DeviceIdentity chosen = Connect(1);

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

    // Each message has its notice, the device with the status it reports. A window
    // that never takes them keeps only the newest.
    ASSERT_TRUE(PumpUntil([&] { return recorder_.Count(WM_DEVICE_LOST) > LostDeviceNotices::kMaxKept; }, 30000));
    const std::vector<LostDeviceNotice> notices = worker_->TakeLostDevices();
    EXPECT_EQ(notices.size(), LostDeviceNotices::kMaxKept);
    for (const LostDeviceNotice& notice : notices) {
        EXPECT_EQ(notice.row, 1);
        EXPECT_EQ(notice.reason, 0);
        ASSERT_EQ(notice.devices.size(), 1u);
        EXPECT_TRUE(IsSameIdentity(notice.devices[0].identity, chosen));
        EXPECT_EQ(notice.devices[0].status, STATUS_NETWORK_ERROR);
    }
}

TEST_F(WorkerTest, ALostDeviceIsNamedAfterItsRowHasMoved) {
    WorldSetup world;
    world.units = {MakeUnit(1, 2)};
    StartWith(world, 2);
    const DeviceIdentity chosen = Connect(1);
    recorder_.Clear();

    // Row 1 drops us while the device before it leaves: the search after the loss
    // leaves no row 1 by the time the window reads the message.
    world.units[0].interfaces[1].loseConnection = true;
    world.units[0].interfaces.erase(world.units[0].interfaces.begin());
    world_.Write(world);
    ASSERT_TRUE(PumpUntil([&] { return recorder_.Count(WM_DEVICE_LOST) > 0 && recorder_.Count(WM_THREAD_UPDATE) > 0; }));
    EXPECT_EQ(static_cast<int>(recorder_.Messages().front().wParam), 1);
    EXPECT_EQ(recorder_.Messages().front().lParam, -1);
    EXPECT_EQ(Rows().size(), 1u);

    const std::vector<LostDeviceNotice> notices = worker_->TakeLostDevices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].row, 1);
    EXPECT_EQ(notices[0].reason, -1);
    ASSERT_EQ(notices[0].devices.size(), 1u);
    EXPECT_TRUE(IsSameIdentity(notices[0].devices[0].identity, chosen));
    EXPECT_EQ(notices[0].devices[0].displayName, "Device 1-1");
    EXPECT_EQ(notices[0].devices[0].status, STATUS_ABLE_TO_CONNECT);
    EXPECT_TRUE(worker_->TakeLostDevices().empty());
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

TEST_F(WorkerTest, ThePropertyDialogsUnitIsFollowedWhenRowsMove) {
    WorldSetup world;
    world.units = {MakeUnit(1, 1), MakeUnit(2, 1)};
    world.units[1].mainChannel = 11;
    StartWith(world, 2);
    worker_->SetPropertyUnit(1, Rows()[1].unit);
    EXPECT_EQ(worker_->PropertyRow.load(), 1);
    ASSERT_TRUE(PumpUntil([&] { return worker_->UnitMainChannel.load() == 11; }));

    // Unit 1 gets a second device: row 1 now shows unit 1 (channel 6), unit 2 row 2.
    world.units[0] = MakeUnit(1, 2);
    world_.Write(world);
    SearchAndWait(3);
    Cycles(2);
    EXPECT_EQ(worker_->UnitMainChannel.load(), 11);
    world.units[1].mainChannel = 13;
    world_.Write(world);
    ASSERT_TRUE(PumpUntil([&] { return worker_->UnitMainChannel.load() == 13; }));

    worker_->ClearPropertyUnit();
    EXPECT_EQ(worker_->PropertyRow.load(), -1);
    ASSERT_TRUE(PumpUntil([&] { return worker_->UnitRssi.load() == 255; }));
}

TEST_F(WorkerTest, AWindowForAnotherUnitNeverShowsTheFormerUnitsWifi) {
    WorldSetup world;
    world.units = {MakeUnit(1, 1), MakeUnit(2, 1)};
    world.units[0].mainChannel = 11;
    // The second unit's answer never parses: nothing of its own ever comes.
    world.units[1].wlanText = "WLANMODE=STATION-MODE-X\\n\\rMAINCHAN=1\\n\\rSUBCHAN=1\\n\\rRSSI=1";
    StartWith(world, 2);
    worker_->SetPropertyUnit(0, Rows()[0].unit);
    ASSERT_TRUE(PumpUntil([&] { return worker_->UnitMainChannel.load() == 11; }));

    // One window closes and the next opens, for the other unit, within one cycle.
    worker_->ClearPropertyUnit();
    worker_->SetPropertyUnit(1, Rows()[1].unit);
    EXPECT_EQ(worker_->UnitRssi.load(), 255);
    Cycles(2);
    EXPECT_EQ(worker_->UnitRssi.load(), 255) << "the first unit's signal shown for the second";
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

// Hidden in the tray, the program would not get the period it asks for from Windows 11
// on unless it keeps its timer resolution for as long as the period lasts.
TEST_F(WorkerTest, DacPeriodKeepsItsResolutionWhileItLasts) {
    class RecordingPeriods : public TimerPeriodApi {
    public:
        bool BeginPeriod(UINT periodMs) override { return Record("begin " + std::to_string(periodMs)); }
        void EndPeriod(UINT periodMs) override { Record("end " + std::to_string(periodMs)); }
        bool KeepTimerResolution(bool keep) override { return Record(keep ? "keep" : "release"); }
        std::vector<std::string> Calls() {
            std::lock_guard<std::mutex> hold(lock_);
            return calls_;
        }

    private:
        bool Record(std::string call) {
            std::lock_guard<std::mutex> hold(lock_);
            calls_.push_back(std::move(call));
            return true;
        }
        std::mutex lock_;
        std::vector<std::string> calls_;
    } periods;
    base::ScopedSeam<TimerPeriodApi, &SetTimerPeriodApi> guard{periods};
    WorldSetup world;
    world.units = {MakeUnit(1, 1)};
    world.units[0].interfaces[0].product = "KVL-RM220 A";
    StartWith(world, 1);
    const DeviceIdentity dac = Rows()[0].Identity();
    Run(CMD_CONNECT, PHASE_CONNECTING, 0, &dac);
    EXPECT_EQ(periods.Calls(), (std::vector<std::string>{"begin 1", "keep"}));
    Run(CMD_DISCONNECT, PHASE_DISCONNECTING, 0, &dac);
    EXPECT_EQ(periods.Calls(), (std::vector<std::string>{"begin 1", "keep", "end 1", "release"}));
    // The program ends with the device connected: the worker's end gives both back.
    Run(CMD_CONNECT, PHASE_CONNECTING, 0, &dac);
    Stop();
    EXPECT_EQ(periods.Calls(),
              (std::vector<std::string>{"begin 1", "keep", "end 1", "release", "begin 1", "keep", "end 1", "release"}));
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

TEST(WorkerStop, DestroyingTheObjectOfARunningThreadEndsTheThreadFirst) {
    FakeNetworkApi pc;
    FakeWlanApi wlan;
    SetNetworkApi(&pc);
    SetWlanApi(&wlan);
    StandInWorld world(L"destroy");
    for (bool resumed : {true, false}) {
        SCOPED_TRACE(resumed ? "running" : "never resumed");
        CCommandThread::Options options;
        options.tickMs = 2;
        auto worker = std::make_unique<CCommandThread>(options);
        ASSERT_TRUE(worker->CreateSuspended());
        if (resumed) {
            ASSERT_TRUE(worker->Resume());
        }
        HANDLE copy = nullptr;
        ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), worker->Handle(), ::GetCurrentProcess(), &copy, SYNCHRONIZE,
                                      FALSE, 0));
        base::UniqueHandle thread(copy);
        worker.reset();
        EXPECT_EQ(::WaitForSingleObject(thread.Get(), 0), WAIT_OBJECT_0);
    }
    SetWlanApi(nullptr);
    SetNetworkApi(nullptr);
}

}  // namespace
