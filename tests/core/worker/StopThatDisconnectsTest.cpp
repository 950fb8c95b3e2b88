// A stop that carries the disconnect, as Windows' end of session asks for it, at each
// moment of the worker's work: from the stop on nothing but disconnects starts, and
// nothing is left in use (fixture in WorkerFixture.h).
#include "core/worker/CommandThread.h"

#include "base/Text.h"
#include "core/kovrel/KovrelLibrary.h"
#include "tests/core/worker/WorkerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

using namespace worker_test;

namespace {

// Rows of the world below.
enum : int { kPrinter, kScanner, kHeadset, kDrive };

// Unit 1: a printer (connected before every case), a scanner, a headset of three
// interfaces and a flash drive; unit 2 has a device too, so that a search reads two
// device lists.
WorldSetup World() {
    UnitSetup unit = MakeUnit(1, 2);
    for (int i = 0; i < 3; ++i) {
        InterfaceSetup headset;
        headset.key = "K1-H" + std::to_string(i);
        headset.product = "Headset";
        headset.speed = "H1-HM";
        headset.interfaceClass = 1;
        unit.interfaces.push_back(headset);
    }
    InterfaceSetup drive;
    drive.key = "K1-D";
    drive.product = "Flash Drive";
    drive.speed = "H1-DM";
    drive.interfaceClass = 8;
    unit.interfaces.push_back(drive);
    WorldSetup world;
    world.units = {unit, MakeUnit(2, 1)};
    return world;
}

class StopThatDisconnectsTest;

struct StopMoment {
    const char* name;
    // Brings the worker to the moment the stop comes.
    void (*reach)(StopThatDisconnectsTest&);
    // The library call that may be under way when the stop comes, and so be logged
    // after it; empty for none.
    std::string_view underWay;
    // The Wi-Fi adapter's network after the stop.
    const wchar_t* network = L"Home";
};

class StopThatDisconnectsTest : public EasyConnectionTest, public ::testing::WithParamInterface<StopMoment> {
public:
    void SetUp() override {
        EasyConnectionTest::SetUp();
        // Set before the worker starts, which calls it: a slow Wi-Fi query, when asked
        // for, lasts until the stop comes.
        pc_.onAdapterCall = [this](int) {
            if (!holdWifiQuery_.load()) return;
            wifiQueryHeld_ = true;
            const ULONGLONG end = ::GetTickCount64() + 10000;
            while (worker_->StopRequest.load() == 0 && ::GetTickCount64() < end) ::Sleep(1);
        };
    }

    // The world with a change: a delay, a lost connection.
    void Rewrite(const std::function<void(WorldSetup&)>& change) {
        WorldSetup world = World();
        change(world);
        world_.Write(world);
    }

    void HandOver(int command, int phase, int row = 0) {
        const DeviceIdentity chosen = Rows()[row].Identity();
        ASSERT_TRUE(worker_->HandOver(command, phase, row, &chosen));
    }

    // Hands the command over while the worker's cycle re-reads the adapters, which
    // lasts until the stop, with the property dialog showing the printer's unit: the
    // command waits in the slot behind the unit's Wi-Fi query and the poll.
    void HandOverBehindASlowWifiQuery(int command, int phase, int row = 0) {
        worker_->SetPropertyUnit(kPrinter, Rows()[kPrinter].unit);
        holdWifiQuery_ = true;
        ASSERT_TRUE(PumpUntil([&] { return wifiQueryHeld_.load(); }));
        HandOver(command, phase, row);
    }

    // Waits until the call log shows `call` among the lines from `from` on.
    void WaitForCall(size_t from, std::string_view call) {
        ASSERT_TRUE(PumpUntil([&] {
            const std::vector<std::string> log = world_.CallLog();
            for (size_t i = from; i < log.size(); ++i) {
                if (log[i].rfind(call, 0) == 0) return true;
            }
            return false;
        })) << "no " << call;
    }

    // Hands the command over with device lists answering slowly, and waits until its
    // search is under way.
    void HandOverUntilItsSearch(int command, int phase, int row = 0) {
        Rewrite([](WorldSetup& world) { world.deviceListDelayMs = 1000; });
        const size_t from = CallCount();
        HandOver(command, phase, row);
        WaitForCall(from, "SearchServers");
    }

    void ApplyEasyConnection() {
        Run(CMD_EASYCONNECT_APPLY, PHASE_DISCONNECT_CONNECTED);
        ASSERT_EQ(wifi_->profile, L"Office");
        Connect(kPrinter);
    }

    size_t CallCount() const { return world_.CallLog().size(); }

    // The interfaces the stand-in holds for this PC, by key.
    std::vector<std::string> InUse() const {
        std::vector<std::string> keys;
        const KovrelLibrary library;
        const WorkerModel model;
        for (int row = 0; row < model.RowCount(); ++row) {
            RowCopy copy;
            if (!model.CopyRow(row, nullptr, copy)) continue;
            for (const CUsbDevice* node = &copy.device; node; node = node->nextInterface.get()) {
                if (library.GetDeviceStatus(CDeviceServer(copy.unit), *node) == STATUS_YOU_ARE_USING) {
                    keys.emplace_back(base::FieldText(node->record.keyText));
                }
            }
        }
        return keys;
    }

    using WorkerTest::Connect;
    using WorkerTest::ConnectMassStorage;
    using WorkerTest::Run;
    using WorkerTest::worker_;

private:
    std::atomic<bool> holdWifiQuery_{false};
    std::atomic<bool> wifiQueryHeld_{false};
};

void PrintTo(const StopMoment& moment, std::ostream* out) { *out << moment.name; }

TEST_P(StopThatDisconnectsTest, DisconnectsFirstAndStartsNothingElse) {
    world_.Write(World());
    Start(50);
    SearchAndWait(5);
    Connect(kPrinter);
    ASSERT_NO_FATAL_FAILURE(GetParam().reach(*this));

    const size_t mark = CallCount();
    ASSERT_TRUE(worker_->StopAfterHandedOver(10000, CCommandThread::LastWork::kDisconnectAll));
    const std::vector<std::string> log = world_.CallLog();
    // No delays any more, connections kept: the look at what is in use is quick.
    world_.Write(World());

    // At most the call under way at the stop, then disconnects only.
    size_t next = mark;
    if (!GetParam().underWay.empty() && next < log.size() && log[next].rfind(GetParam().underWay, 0) == 0) ++next;
    std::vector<std::string> others;
    for (; next < log.size(); ++next) {
        if (log[next].rfind("DisconnectDevice ", 0) != 0) others.push_back(log[next]);
    }
    EXPECT_EQ(others, std::vector<std::string>{}) << "calls started after the stop";
    EXPECT_EQ(InUse(), std::vector<std::string>{});
    for (const RowCopy& row : Rows()) EXPECT_FALSE(row.device.connected) << row.row;
    // The command in the slot, if any, gave its lock back and closed its progress
    // window; nobody waits for a reply.
    EXPECT_EQ(worker_->PendingCommand.load(), 0);
    EXPECT_EQ(worker_->ThreadPhase.load(), PHASE_NONE);
    EXPECT_TRUE(worker_->CommandLock.Lock(0));
    for (const Message& message : recorder_.Messages()) EXPECT_FALSE(message.sent);
    EXPECT_EQ(wifi_->profile, GetParam().network) << "an easy-connection switch ran";
}

using T = StopThatDisconnectsTest;

const StopMoment kMoments[] = {
    // Handed over just before the stop, not started: an automatic connection's connect
    // among them.
    {"ConnectInTheSlot", [](T& t) { t.HandOverBehindASlowWifiQuery(CMD_CONNECT, PHASE_CONNECTING, kScanner); }, ""},
    {"SearchInTheSlot", [](T& t) { t.HandOverBehindASlowWifiQuery(CMD_SEARCH, PHASE_SEARCHING); }, ""},
    {"CheckInTheSlot", [](T& t) { t.HandOverBehindASlowWifiQuery(CMD_CHECK, PHASE_SEARCHING); }, ""},
    {"DisconnectInTheSlot",
     [](T& t) { t.HandOverBehindASlowWifiQuery(CMD_DISCONNECT, PHASE_DISCONNECTING, kPrinter); }, ""},
    {"ApplyInTheSlot",
     [](T& t) { t.HandOverBehindASlowWifiQuery(CMD_EASYCONNECT_APPLY, PHASE_DISCONNECT_CONNECTED); }, ""},
    {"CancelInTheSlot",
     [](T& t) {
         t.ApplyEasyConnection();
         t.HandOverBehindASlowWifiQuery(CMD_EASYCONNECT_CANCEL, PHASE_DISCONNECT_CONNECTED);
     },
     "", L"Office"},
    // The worker sleeps after a command and sees the stop before its next cycle.
    {"ConnectInTheSlotWhileTheWorkerSleeps",
     [](T& t) {
         t.Run(CMD_SEARCH, PHASE_SEARCHING);
         t.HandOver(CMD_CONNECT, PHASE_CONNECTING, kScanner);
     },
     ""},
    // Under way.
    {"ASearchBetweenTwoDeviceLists", [](T& t) { t.HandOverUntilItsSearch(CMD_SEARCH, PHASE_SEARCHING); },
     "GetDeviceList"},
    {"ASearchReadingTheStatuses",
     [](T& t) {
         t.Rewrite([](WorldSetup& world) { world.statusDelayMs = 1000; });
         const size_t from = t.CallCount();
         t.HandOver(CMD_SEARCH, PHASE_SEARCHING);
         t.WaitForCall(from, "GetDeviceList 192.168.10.22");
     },
     "GetDeviceStatus"},
    {"TheSearchAfterAConnect", [](T& t) { t.HandOverUntilItsSearch(CMD_CONNECT, PHASE_CONNECTING, kScanner); },
     "GetDeviceList"},
    {"TheCyclesSearchAfterALostDevice",
     [](T& t) {
         t.Connect(kScanner);
         const size_t from = t.CallCount();
         t.Rewrite([](WorldSetup& world) {
             world.deviceListDelayMs = 1000;
             world.units[0].interfaces[kScanner].loseConnection = true;
         });
         t.WaitForCall(from, "SearchServers");
     },
     "GetDeviceList"},
    {"AConnectBetweenTwoInterfaces",
     [](T& t) {
         t.Rewrite([](WorldSetup& world) { world.connectDelayMs = 500; });
         const size_t from = t.CallCount();
         t.HandOver(CMD_CONNECT, PHASE_CONNECTING, kHeadset);
         t.WaitForCall(from, "ConnectDevice 192.168.10.21 K1-H0 -> 1");
     },
     "ConnectDevice"},
    {"AConnectWaitingForWindows",
     [](T& t) {
         t.HandOver(CMD_CONNECT, PHASE_CONNECTING, kDrive);
         ASSERT_TRUE(PumpUntil([&] { return t.worker_->ThreadPhase.load() == PHASE_WAIT_ARRIVAL; }));
     },
     ""},
    {"ADisconnectWaitingForWindows",
     [](T& t) {
         t.ConnectMassStorage(kDrive);
         t.HandOver(CMD_DISCONNECT, PHASE_DISCONNECTING, kDrive);
         ASSERT_TRUE(PumpUntil([&] { return t.worker_->ThreadPhase.load() == PHASE_WAIT_REMOVAL; }));
     },
     ""},
};

INSTANTIATE_TEST_SUITE_P(Moments, StopThatDisconnectsTest, ::testing::ValuesIn(kMoments),
                         [](const ::testing::TestParamInfo<StopMoment>& info) { return std::string(info.param.name); });

}  // namespace
