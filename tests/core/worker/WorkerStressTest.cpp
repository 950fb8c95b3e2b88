// Hundreds of random commands and world changes against a running worker, then a
// clean stop: no deadlock, no command lost, no handle left behind, and a model that
// agrees with the library. And stops that meet hand-overs at every moment.
//
// The test thread plays the user interface: it hands commands over back to back (so a
// hand-over often waits for the command before it), tries hand-overs that must not
// wait, takes the lost-device notices, reads the list as the device list draws it,
// asks for scans, and ends with the exit's disconnect-all and stop. A second thread plays Windows and reports the mass-storage
// devices' arrival and removal with a sent WM_DEVICECHANGE, which the user interface
// must handle even while it waits to hand over. A third thread reads every row under
// the list's lock all the time, as a repaint may at any moment.
#include "core/worker/CommandThread.h"

#include "base/DebugOut.h"
#include "core/adapters/AdapterList.h"
#include "core/settings/AppSettings.h"
#include "core/wifi/WlanClient.h"
#include "tests/core/wifi/FakeNetworkApi.h"
#include "tests/core/wifi/FakeWlanApi.h"
#include "tests/core/worker/WorkerTestSupport.h"

#include <gtest/gtest.h>

#include <winternl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace worker_test;

namespace {

constexpr int kCommands = 400;

// This process's open handles. GetProcessHandleCount answers 0 where the system keeps no
// such count (Wine); a process always holds some handles, so the entries of the system
// handle table that belong to this process are counted instead.
DWORD CountProcessHandles() {
    DWORD count = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count != 0) return count;
    struct Entry {
        ULONG process;  // the low 16 bits are the process id
        UCHAR type;
        UCHAR flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    struct Table {
        ULONG count;
        Entry entries[1];
    };
    using QueryFn = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    constexpr ULONG kSystemHandleInformation = 16;
    constexpr NTSTATUS kLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
    auto query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return 0;
    std::vector<unsigned char> buffer(1 << 16);
    NTSTATUS status;
    ULONG needed = 0;
    while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
           kLengthMismatch) {
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) return 0;
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    const USHORT self = static_cast<USHORT>(::GetCurrentProcessId());
    count = 0;
    for (ULONG i = 0; i < table->count; ++i) count += static_cast<USHORT>(table->entries[i].process) == self;
    return count;
}

// Makes `lock` meet a waiter once. The thread library gives a mutex its kernel event on
// first contention and keeps it as long as the mutex; the list's and the settings'
// locks live as long as the process, so their events are no leak.
template <class Mutex>
void ContendOnce(Mutex& lock) {
    std::unique_lock<Mutex> hold(lock);
    std::atomic<bool> started{false};
    std::thread waiter([&] {
        started = true;
        std::lock_guard<Mutex> taken(lock);
    });
    while (!started.load()) ::Sleep(1);
    ::Sleep(20);
    hold.unlock();
    waiter.join();
}

// A running worker with ticks of one millisecond, reporting to `notify`; null when the
// thread could not be started.
std::unique_ptr<CCommandThread> StartWorker(HWND notify) {
    CCommandThread::Options options;
    options.tickMs = 1;
    auto worker = std::make_unique<CCommandThread>(options);
    if (!worker->CreateSuspended()) return nullptr;
    worker->NotifyWnd = notify;
    if (!worker->Resume()) return nullptr;
    return worker;
}

// Every row as a repaint reads it: mapped under the list's lock, fields read, nothing
// kept. Returns false when the rows do not add up.
bool ReadEveryRow() {
    CAdapterList& list = CAdapterList::GetInstance();
    std::lock_guard<std::mutex> hold(list.Lock());
    const int rows = list.GetRowCount();
    for (int row = 0; row < rows; ++row) {
        CAdapterList::RowItem item;
        if (!list.GetRow(row, item)) return false;
        volatile int touched = item.device->connected + item.device->status + item.unit->record.hostName[0];
        (void)touched;
    }
    CAdapterList::RowItem past;
    return !list.GetRow(rows, past);
}

// One worker's life: start, `commands` random hand-overs among world changes, settle,
// disconnect everything, stop. Each round brings its own adapter, so the first cycle
// finds the list changed exactly once.
void StressRound(int round, int commands) {
    SCOPED_TRACE(round);
    FakeNetworkApi pc;
    GUID guid = {0x57e55000u + static_cast<unsigned>(round), 0x1, 0x2, {9, 9, 9, 9, 9, 9, 9, 9}};
    pc.Add(GuidName(guid), L"Ethernet", IF_TYPE_ETHERNET_CSMACD, Ipv4(192, 168, 10, 2));
    pc.ipRows = {FakeNetworkApi::PrimaryRow(Ipv4(192, 168, 10, 2), Ipv4(255, 255, 255, 0))};
    pc.hostAddresses = {Ipv4(192, 168, 10, 2)};
    FakeWlanApi wlan;
    SetNetworkApi(&pc);
    SetWlanApi(&wlan);
    CWlanClient::GetInstance().Open();
    StandInWorld world(L"stress");
    NotifyRecorder recorder;

    std::mt19937 random(20261212u + static_cast<unsigned>(round));
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    WorldSetup setup;
    for (int u = 0; u < 4; ++u) setup.units.push_back(MakeUnit(u, 1 + u));
    setup.units[1].interfaces[0].interfaceClass = 8;
    setup.units[3].interfaces[2].interfaceClass = 8;
    setup.units[2].interfaces[1].product = "KVL-RM220";
    const WorldSetup full = setup;
    world.Write(setup);

    auto worker = StartWorker(recorder.Handle());
    ASSERT_TRUE(worker);
    // A round that fails half-way must not free an object its thread still uses.
    struct KeepWhileRunning {
        std::unique_ptr<CCommandThread>& worker;
        ~KeepWhileRunning() {
            if (worker && ::WaitForSingleObject(worker->Handle(), 0) != WAIT_OBJECT_0) worker.release();
        }
    } keep{worker};
    // The first cycle finds the round's adapter and searches: the one update that
    // answers no command and follows no loss.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(WM_THREAD_UPDATE) == 1; }));
    recorder.Clear();

    std::atomic<bool> done{false};
    recorder.onDeviceChange = [&] { worker->OsDetectEvent.Set(); };
    std::thread windows([&] {
        while (!done.load()) {
            const int phase = worker->ThreadPhase.load();
            if (phase == PHASE_WAIT_ARRIVAL || phase == PHASE_WAIT_REMOVAL) {
                DWORD_PTR answer = 0;
                ::SendMessageTimeoutW(recorder.Handle(), WM_DEVICECHANGE, 0x8000, 0, SMTO_NORMAL, 1000, &answer);
            }
            ::Sleep(1);
        }
    });
    std::atomic<int> badReads{0};
    std::thread painter([&] {
        while (!done.load()) {
            if (!ReadEveryRow()) ++badReads;
            ::Sleep(0);
        }
    });
    // Whatever happens below, the helper threads end before the worker goes.
    struct Join {
        std::atomic<bool>& done;
        std::thread& a;
        std::thread& b;
        void Now() {
            done = true;
            if (a.joinable()) a.join();
            if (b.joinable()) b.join();
        }
        ~Join() { Now(); }
    } join{done, windows, painter};
    auto pumpUntilIdle = [&] { return PumpUntil([&] { return worker->PendingCommand.load() == 0; }, 20000); };

    int commandsWithReply = 0;
    std::vector<LostDeviceNotice> notices;
    std::vector<RowCopy> seen;
    for (int i = 0; i < commands; ++i) {
        // Mostly straight into the next hand-over, which then waits for the lock.
        if (pick(4) == 0) {
            ASSERT_TRUE(pumpUntilIdle()) << "command " << i << " did not finish";
        }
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
        if (pick(7) == 0) {
            worker->DataLock.Lock();
            worker->ScanRequest = 1;
            worker->DataLock.Unlock();
        }

        if (pick(3) == 0) seen = WorkerModel().CopyRows(false);
        const int rowCount = static_cast<int>(seen.size());
        const int target = rowCount ? pick(rowCount) : 0;
        DeviceIdentity identity{};
        if (rowCount) identity = seen[target].Identity();
        const DeviceIdentity* chosen = rowCount ? &identity : nullptr;
        bool handedOver = true;
        switch (pick(10)) {
        case 0: handedOver = worker->HandOver(CMD_SEARCH, PHASE_SEARCHING); break;
        case 1:
        case 2: handedOver = worker->HandOver(CMD_CONNECT, PHASE_CONNECTING, target, chosen); break;
        case 3:
        case 4: handedOver = worker->HandOver(CMD_DISCONNECT, PHASE_DISCONNECTING, target, chosen); break;
        case 5: handedOver = worker->HandOver(CMD_CHECK, PHASE_SEARCHING); break;
        case 6: handedOver = worker->HandOver(CMD_DISCONNECT_ALL, PHASE_EXIT_DISCONNECT); break;
        case 7:
            // The toolbar acts only when idle; the worker sweeps the units itself.
            if (worker->PendingCommand.load() != 0) continue;
            handedOver =
                worker->HandOver(pick(2) ? CMD_EASYCONNECT_APPLY : CMD_EASYCONNECT_CANCEL, PHASE_EASYCONNECT_APPLY);
            break;
        case 8:
            // As the search after a lost device: only when the lock is free now.
            if (!worker->TryHandOver(CMD_SEARCH, PHASE_SEARCHING)) continue;
            break;
        default:
            ASSERT_TRUE(worker->HandOver(100 + pick(5), PHASE_SEARCHING));
            continue;  // dropped without a reply
        }
        ASSERT_TRUE(handedOver) << "command " << i;
        ++commandsWithReply;
        for (LostDeviceNotice& notice : worker->TakeLostDevices()) notices.push_back(std::move(notice));
    }
    ASSERT_TRUE(pumpUntilIdle());

    // Settle: the whole world back, no faults; the poll catches what was lost.
    world.Write(full);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(worker->HandOver(CMD_SEARCH, PHASE_SEARCHING));
        ++commandsWithReply;
        ASSERT_TRUE(pumpUntilIdle());
    }
    const std::vector<RowCopy> settled = WorkerModel().CopyRows(false);
    EXPECT_EQ(settled.size(), 10u);
    for (const RowCopy& copy : settled) {
        SCOPED_TRACE(copy.row);
        EXPECT_EQ(copy.device.connected != 0, copy.device.status == STATUS_YOU_ARE_USING);
    }

    // The exit: disconnect-all, then the stop, which runs it if it has not run yet.
    ASSERT_TRUE(worker->HandOver(CMD_DISCONNECT_ALL, PHASE_EXIT_DISCONNECT));
    ++commandsWithReply;
    ASSERT_TRUE(worker->StopAfterHandedOver(20000));
    join.Now();
    PumpFor(20);
    for (LostDeviceNotice& notice : worker->TakeLostDevices()) notices.push_back(std::move(notice));
    // The worker's own handles go with it.
    const HANDLE own[] = {worker->Handle(), worker->CommandLock.Handle(), worker->DataLock.Handle(),
                          worker->OsDetectEvent.Handle()};
    worker.reset();
    for (HANDLE handle : own) {
        DWORD flags = 0;
        EXPECT_FALSE(::GetHandleInformation(handle, &flags)) << handle;
    }
    for (const RowCopy& copy : WorkerModel().CopyRows(false)) EXPECT_FALSE(copy.device.connected);
    EXPECT_EQ(badReads.load(), 0);

    // Every command handed over answered once: none was overwritten by a later
    // hand-over. The poll adds one update after each loss it reports.
    size_t pollUpdates = 0;
    for (const Message& m : recorder.Messages()) pollUpdates += m.msg == WM_DEVICE_LOST && m.lParam == -1;
    EXPECT_EQ(recorder.Count(WM_THREAD_UPDATE), static_cast<size_t>(commandsWithReply) + pollUpdates);

    // The notices follow their messages in order, one each, unless the oldest were
    // dropped while nobody took them; each names what its message says.
    size_t next = 0;
    for (const Message& m : recorder.Messages()) {
        if (m.msg != WM_DEVICE_LOST || next == notices.size()) continue;
        if (notices[next].row == static_cast<int>(m.wParam) && notices[next].reason == m.lParam) ++next;
    }
    EXPECT_EQ(next, notices.size()) << "a notice without its message, or out of order";
    for (const LostDeviceNotice& notice : notices) {
        ASSERT_FALSE(notice.devices.empty());
        if (notice.reason == 0) {
            EXPECT_EQ(notice.devices.size(), 1u);
            EXPECT_NE(notice.devices[0].status, STATUS_ABLE_TO_CONNECT);
            EXPECT_NE(notice.devices[0].status, STATUS_YOU_ARE_USING);
        } else {
            EXPECT_EQ(notice.row == -1, notice.devices.size() > 1);
            for (const LostDevice& device : notice.devices) EXPECT_EQ(device.status, STATUS_ABLE_TO_CONNECT);
        }
    }

    CWlanClient::GetInstance().Close();
    SetWlanApi(nullptr);
    SetNetworkApi(nullptr);
}

// Stops that meet a hand-over at every moment: a second user-interface thread hands
// checks over back to back while the first stops the worker after a random while. A
// hand-over that reports success must have run (one "Search Start1" each, which only a
// check writes), and the worker must end with nothing pending and the lock free.
TEST(WorkerStress, StopsRacingHandOversLoseNoCommand) {
    constexpr int kRounds = 150;
    FakeNetworkApi pc;
    FakeWlanApi wlan;
    SetNetworkApi(&pc);
    SetWlanApi(&wlan);
    StandInWorld world(L"stoprace");
    NotifyRecorder recorder;
    std::atomic<int> checksRun{0};
    base::SetDebugSink([&](std::wstring_view line) {
        if (line == L"Search Start1\n") ++checksRun;
    });
    std::mt19937 random(20261213u);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        checksRun = 0;
        auto worker = StartWorker(recorder.Handle());
        ASSERT_TRUE(worker);
        std::atomic<int> handedOver{0};
        std::thread other([&] {
            while (worker->HandOver(CMD_CHECK, PHASE_SEARCHING)) ++handedOver;
        });
        PumpFor(random() % 8);
        const bool ended = worker->StopAfterHandedOver(10000);
        other.join();
        if (!ended) worker.release();  // never free an object a running thread uses
        ASSERT_TRUE(ended);
        EXPECT_EQ(checksRun.load(), handedOver.load());
        EXPECT_EQ(worker->PendingCommand.load(), 0);
        EXPECT_TRUE(worker->CommandLock.Lock(0));
        PumpFor(0);
        recorder.Clear();
    }
    base::SetDebugSink(nullptr);
    SetWlanApi(nullptr);
    SetNetworkApi(nullptr);
}

TEST(WorkerStress, RandomCommandsAndWorldChangesThenACleanStop) {
    // A short first round lets the run-time create what it keeps for the whole process
    // (thread bookkeeping, message queues, the events of contended locks); a handle
    // leaked per command, wait or library call shows in the second as hundreds. The
    // run-time may still create an object or two there when some lock of its own first
    // meets a waiter; the worker's own handles are checked exactly in the round.
    constexpr DWORD kRunTimeAllowance = 2;
    StressRound(0, 40);
    ContendOnce(CAdapterList::GetInstance().Lock());
    ContendOnce(AppSettings::GetInstance().Lock());
    const DWORD handlesBefore = CountProcessHandles();
    ASSERT_NE(handlesBefore, 0u) << "cannot count this process's handles";
    StressRound(1, kCommands);
    EXPECT_LE(CountProcessHandles(), handlesBefore + kRunTimeAllowance);
}

}  // namespace
