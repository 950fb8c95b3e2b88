// Hundreds of random commands and world changes against a running worker, then a
// clean stop: no deadlock, no handle left behind, and a model that agrees with the
// library.
#include "core/worker/CommandThread.h"

#include "core/wifi/WlanClient.h"
#include "tests/core/wifi/FakeNetworkApi.h"
#include "tests/core/wifi/FakeWlanApi.h"
#include "tests/core/worker/WorkerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace worker_test;

namespace {

constexpr int kCommands = 400;

TEST(WorkerStress, RandomCommandsAndWorldChangesThenACleanStop) {
    FakeNetworkApi pc;
    GUID guid = {0x57e55000u, 0x1, 0x2, {9, 9, 9, 9, 9, 9, 9, 9}};
    pc.Add(GuidName(guid), L"Ethernet", IF_TYPE_ETHERNET_CSMACD, Ipv4(192, 168, 10, 2));
    MIB_IPADDRROW row{};
    row.dwAddr = Ipv4(192, 168, 10, 2);
    row.dwMask = Ipv4(255, 255, 255, 0);
    row.wType = MIB_IPADDR_PRIMARY;
    pc.ipRows = {row};
    pc.hostAddresses = {Ipv4(192, 168, 10, 2)};
    FakeWlanApi wlan;
    SetNetworkApi(&pc);
    SetWlanApi(&wlan);
    CWlanClient::GetInstance().Open();
    StandInWorld world(L"stress");
    NotifyRecorder recorder;

    std::mt19937 random(20261212);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    WorldSetup setup;
    for (int u = 0; u < 4; ++u) setup.units.push_back(MakeUnit(u, 1 + u));
    setup.units[1].interfaces[0].interfaceClass = 8;
    setup.units[2].interfaces[1].product = "KVL-RM220";
    const WorldSetup full = setup;
    world.Write(setup);

    DWORD handlesBefore = 0;
    ASSERT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &handlesBefore));
    {
        CCommandThread::Options options;
        options.tickMs = 1;
        auto worker = std::make_unique<CCommandThread>(options);
        ASSERT_TRUE(worker->CreateSuspended());
        worker->NotifyWnd = recorder.Handle();
        ASSERT_TRUE(worker->Resume());

        // Plays the main dialog: answers the mass-storage waits as Windows would.
        auto pumpUntilIdle = [&] {
            return PumpUntil(
                [&] {
                    const int phase = worker->ThreadPhase.load();
                    if (phase == PHASE_WAIT_ARRIVAL || phase == PHASE_WAIT_REMOVAL) worker->OsDetectEvent.Set();
                    return worker->PendingCommand.load() == 0;
                },
                20000);
        };

        std::vector<RowCopy> seen;
        for (int i = 0; i < kCommands; ++i) {
            ASSERT_TRUE(pumpUntilIdle()) << "command " << i << " did not finish";
            if (pick(4) == 0) {
                // The world changes: a unit leaves or comes back, a device drops us or
                // changes hands.
                WorldSetup next = full;
                for (size_t u = 0; u < next.units.size(); ++u) {
                    for (InterfaceSetup& f : next.units[u].interfaces) {
                        f.loseConnection = pick(8) == 0;
                        f.status = pick(10) == 0 ? STATUS_USED_BY_OTHER : STATUS_ABLE_TO_CONNECT;
                    }
                }
                if (pick(3) == 0) next.units.erase(next.units.begin() + pick(static_cast<int>(next.units.size())));
                world.Write(next);
            }
            if (pick(5) == 0) worker->PropertyRow = pick(4) - 1;
            if (pick(7) == 0) worker->ScanRequest = 1;

            if (pick(3) == 0) seen = WorkerModel().CopyRows(false);
            const int rowCount = static_cast<int>(seen.size());
            const int row = rowCount ? pick(rowCount) : 0;
            const DeviceIdentity* target = nullptr;
            DeviceIdentity identity{};
            if (rowCount) {
                identity = seen[row].Identity();
                target = &identity;
            }
            switch (pick(9)) {
            case 0: worker->HandOver(CMD_SEARCH, PHASE_SEARCHING); break;
            case 1:
            case 2: worker->HandOver(CMD_CONNECT, PHASE_CONNECTING, row, target); break;
            case 3:
            case 4: worker->HandOver(CMD_DISCONNECT, PHASE_DISCONNECTING, row, target); break;
            case 5: worker->HandOver(CMD_CHECK, PHASE_SEARCHING); break;
            case 6: worker->HandOver(CMD_DISCONNECT_ALL, PHASE_EXIT_DISCONNECT); break;
            case 7: worker->HandOver(pick(2) ? CMD_EASYCONNECT_APPLY : CMD_EASYCONNECT_CANCEL, PHASE_EASYCONNECT_APPLY); break;
            default: worker->HandOver(100 + pick(5), PHASE_SEARCHING); break;
            }
        }
        ASSERT_TRUE(pumpUntilIdle());

        // Settle: the whole world back, no faults; the poll catches what was lost.
        world.Write(full);
        for (int i = 0; i < 3; ++i) {
            worker->HandOver(CMD_SEARCH, PHASE_SEARCHING);
            ASSERT_TRUE(pumpUntilIdle());
        }
        const std::vector<RowCopy> settled = WorkerModel().CopyRows(false);
        EXPECT_EQ(settled.size(), 10u);
        for (const RowCopy& copy : settled) {
            SCOPED_TRACE(copy.row);
            EXPECT_EQ(copy.device.connected != 0, copy.device.status == STATUS_YOU_ARE_USING);
        }

        worker->HandOver(CMD_DISCONNECT_ALL, PHASE_EXIT_DISCONNECT);
        ASSERT_TRUE(pumpUntilIdle());
        worker->StopRequest = 1;
        worker->OsDetectEvent.Set();
        HANDLE h = worker->Handle();
        ASSERT_TRUE(PumpUntil([h] { return ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }, 10000));
        for (const RowCopy& copy : WorkerModel().CopyRows(false)) EXPECT_FALSE(copy.device.connected);
    }
    DWORD handlesAfter = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handlesAfter);
    EXPECT_EQ(handlesAfter, handlesBefore);

    CWlanClient::GetInstance().Close();
    SetWlanApi(nullptr);
    SetNetworkApi(nullptr);
}

}  // namespace
