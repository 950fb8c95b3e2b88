// The user interface's side of the worker: hand-overs that report what they did, that
// refuse where the worker waits for the user interface, and stops that lose nothing
// (fixture in WorkerFixture.h).
#include "core/worker/CommandThread.h"

#include "tests/core/worker/WorkerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace worker_test;

namespace {

TEST_F(WorkerTest, HandOverReportsWhetherTheCommandWasHandedOver) {
    const DeviceIdentity chosen = StartWithMassStorage();
    // Idle: taken at once.
    ASSERT_TRUE(worker_->TryHandOver(CMD_SEARCH, PHASE_SEARCHING));
    ASSERT_TRUE(PumpUntil([&] { return worker_->PendingCommand.load() == 0; }));

    // Busy waiting for Windows: refused at once, and the command under way keeps its
    // members.
    RunUntilPhase(CMD_CONNECT, PHASE_CONNECTING, 0, chosen, PHASE_WAIT_ARRIVAL);
    EXPECT_FALSE(worker_->TryHandOver(CMD_SEARCH, PHASE_SEARCHING));
    EXPECT_EQ(worker_->PendingCommand.load(), CMD_CONNECT);
    EXPECT_EQ(worker_->ThreadPhase.load(), PHASE_WAIT_ARRIVAL);
    worker_->OsDetectEvent.Set();
    EXPECT_TRUE(worker_->HandOver(CMD_SEARCH, PHASE_SEARCHING));

    // After the end nothing is handed over, and the lock is not left taken for the
    // next hand-over to wait on for ever.
    ASSERT_TRUE(worker_->StopAfterHandedOver(10000));
    EXPECT_FALSE(worker_->TryHandOver(CMD_SEARCH, PHASE_SEARCHING));
    EXPECT_FALSE(worker_->HandOver(CMD_SEARCH, PHASE_SEARCHING));
    // Nor by a hand-over that looked at StopRequest just before the stop and stores
    // only after the end: the worker's closed gate refuses it, and it gives the lock
    // back.
    worker_->StopRequest = 0;
    EXPECT_FALSE(worker_->TryHandOver(CMD_SEARCH, PHASE_SEARCHING));
    EXPECT_FALSE(worker_->HandOver(CMD_SEARCH, PHASE_SEARCHING));
    worker_->StopRequest = 1;
    EXPECT_EQ(worker_->PendingCommand.load(), 0);
    EXPECT_TRUE(worker_->CommandLock.Lock(0));
}

TEST_F(WorkerTest, AStopRightAfterAHandOverRunsTheCommandFirst) {
    StartSlowWithTwoDevicesFirstConnected();
    Connect(1);
    Run(CMD_SEARCH, PHASE_SEARCHING);

    // As Windows' end of session has it: disconnect-all, then the stop at once.
    recorder_.Clear();
    world_.ClearCallLog();
    ASSERT_TRUE(worker_->HandOver(CMD_DISCONNECT_ALL, PHASE_EXIT_DISCONNECT));
    worker_->StopRequest = 1;
    worker_->OsDetectEvent.Set();
    ASSERT_TRUE(worker_->WaitForEnd(10000));

    EXPECT_EQ(CountLines(world_.CallLog(), "DisconnectDevice"), 2u);
    EXPECT_FALSE(Rows()[0].device.connected);
    EXPECT_FALSE(Rows()[1].device.connected);
    ASSERT_EQ(recorder_.Count(WM_THREAD_UPDATE), 1u);
    EXPECT_TRUE(recorder_.Messages().back().sent);
    EXPECT_EQ(worker_->PendingCommand.load(), 0);
    EXPECT_TRUE(worker_->CommandLock.Lock(0));
}

TEST_F(WorkerTest, AHandOverWaitingWhenTheStopComesRunsOrIsRefusedButIsNeverLost) {
    const DeviceIdentity chosen = StartWithMassStorage();
    RunUntilPhase(CMD_CONNECT, PHASE_CONNECTING, 0, chosen, PHASE_WAIT_ARRIVAL);

    std::atomic<int> handedOver{-1};
    std::thread other([&] { handedOver = worker_->HandOver(CMD_CHECK, PHASE_SEARCHING) ? 1 : 0; });
    ASSERT_TRUE(worker_->StopAfterHandedOver(10000));
    other.join();
    // Either it got in before the stop and ran before the end, or it was refused and
    // stored nothing; the lock is free either way.
    if (handedOver.load() == 1) {
        EXPECT_EQ(DebugCount(L"Search Start1"), 1u);
    }
    EXPECT_EQ(worker_->PendingCommand.load(), 0);
    EXPECT_TRUE(worker_->CommandLock.Lock(0));
}

// Hands over the exit's disconnect-all from a second thread, as a Quit that comes
// while the command before waits for Windows, which never reports the device. True
// when the hand-over came back by itself.
bool QuitReturnsWhileWindowsIsSilent(CCommandThread& worker) {
    std::atomic<int> handedOver{-1};
    std::thread quit([&] { handedOver = worker.HandOver(CMD_DISCONNECT_ALL, PHASE_EXIT_DISCONNECT) ? 1 : 0; });
    const bool returned = PumpUntil([&] { return handedOver.load() >= 0; });
    if (!returned) {
        // So that the test can end: no wait for Windows lasts once the stop is seen.
        worker.StopRequest = 1;
        worker.OsDetectEvent.Set();
    }
    quit.join();
    return returned && handedOver.load() == 1;
}

TEST_F(WorkerTest, TheExitsDisconnectAllDoesNotWaitBehindAWaitForWindows) {
    const DeviceIdentity chosen = StartWithMassStorage();
    RunUntilPhase(CMD_CONNECT, PHASE_CONNECTING, 0, chosen, PHASE_WAIT_ARRIVAL);

    // Quit while the flash drive's arrival is awaited.
    recorder_.Clear();
    world_.ClearCallLog();
    ASSERT_TRUE(QuitReturnsWhileWindowsIsSilent(*worker_)) << "the exit's hand-over waited for Windows";
    ASSERT_TRUE(worker_->StopAfterHandedOver(10000));

    // The connect went on as if Windows had answered, and the disconnect-all undid it.
    EXPECT_TRUE(Contains(world_.CallLog(), "DisconnectDevice 192.168.10.21 K1-0 -> 1"));
    EXPECT_FALSE(Rows()[0].device.connected);
    ASSERT_FALSE(recorder_.Messages().empty());
    EXPECT_TRUE(recorder_.Messages().back().sent);
}

TEST_F(WorkerTest, TheExitsDisconnectAllEndsEveryWaitOfTheCommandBefore) {
    StartWithTwoConnectedDrives();

    // Before a switch both drives are disconnected, each waiting for Windows. The exit's
    // event ends the first wait; the reset before the second disconnect takes it back,
    // so only the exit's mark keeps the second wait from lasting.
    ASSERT_TRUE(worker_->HandOver(CMD_EASYCONNECT_APPLY, PHASE_DISCONNECT_CONNECTED));
    ASSERT_TRUE(PumpUntil([&] { return worker_->ThreadPhase.load() == PHASE_WAIT_REMOVAL; }));
    world_.ClearCallLog();
    ASSERT_TRUE(QuitReturnsWhileWindowsIsSilent(*worker_)) << "the exit's hand-over waited for Windows";
    ASSERT_TRUE(worker_->StopAfterHandedOver(10000));
    EXPECT_EQ(CountLines(world_.CallLog(), "DisconnectDevice"), 1u);
    EXPECT_FALSE(Rows()[0].device.connected);
    EXPECT_FALSE(Rows()[1].device.connected);
}

TEST_F(WorkerTest, NoHandOverFromTheWorkersSentReply) {
    WorldSetup world;
    world.units = {MakeUnit(1, 1)};
    StartWith(world, 1);
    Connect(0);

    // The posted reply of an ordinary command is no nesting: its handler may hand over.
    bool armed = true;
    bool postedNested = true;
    bool postedHandedOver = false;
    recorder_.onMessage = [&](const Message& m) {
        if (!armed || m.msg != WM_THREAD_UPDATE || m.sent) return;
        armed = false;
        postedNested = worker_->IsNested();
        postedHandedOver = worker_->TryHandOver(CMD_CHECK, PHASE_SEARCHING);
    };
    Run(CMD_SEARCH, PHASE_SEARCHING);
    EXPECT_FALSE(postedNested);
    EXPECT_TRUE(postedHandedOver);
    ASSERT_TRUE(PumpUntil([&] { return worker_->PendingCommand.load() == 0; }));

    // The sent reply to disconnect-all: the worker waits in SendMessage until the handler
    // returns, so a command handed over there could never run while a progress dialog
    // waited for it.
    struct {
        bool inReply = false, nested = false, handedOver = true, tried = true, stopped = true, afterReplyMessage = true;
        int pending = -1;
    } seen;
    armed = true;
    recorder_.onMessage = [&](const Message& m) {
        if (!armed || m.msg != WM_THREAD_UPDATE || !m.sent) return;
        armed = false;
        seen.inReply = worker_->InWorkerReply();
        seen.nested = worker_->IsNested();
        seen.handedOver = worker_->HandOver(CMD_SEARCH, PHASE_SEARCHING);
        seen.tried = worker_->TryHandOver(CMD_SEARCH, PHASE_SEARCHING);
        // Nor can the worker end while it waits for this handler.
        seen.stopped = worker_->StopAfterHandedOver(10000);
        seen.pending = worker_->PendingCommand.load();
        // Answered early, the reply holds the worker no more.
        ::ReplyMessage(0);
        seen.afterReplyMessage = worker_->InWorkerReply();
    };
    Run(CMD_DISCONNECT_ALL, PHASE_EXIT_DISCONNECT);
    EXPECT_TRUE(seen.inReply);
    EXPECT_TRUE(seen.nested);
    EXPECT_FALSE(seen.handedOver);
    EXPECT_FALSE(seen.tried);
    EXPECT_FALSE(seen.stopped);
    EXPECT_EQ(worker_->StopRequest.load(), 0);
    EXPECT_EQ(seen.pending, 0);
    EXPECT_FALSE(seen.afterReplyMessage);
    EXPECT_FALSE(worker_->InWorkerReply());
    EXPECT_FALSE(worker_->IsNested());
}

// True once a message sent from another thread waits in this thread's queue, asked
// for at most five seconds. Asking marks the message seen, as any look at the queue
// status does.
bool SentMessageWaits() {
    const ULONGLONG end = ::GetTickCount64() + 5000;
    for (;;) {
        if (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) return true;
        if (::GetTickCount64() >= end) return false;
        ::Sleep(1);
    }
}

TEST_F(WorkerTest, AStopInsideAnotherSentMessageLetsTheWorkersReplyThrough) {
    WorldSetup world;
    world.units = {MakeUnit(1, 1)};
    StartWith(world, 1);
    Connect(0);

    // Windows ends the session: its message's handler hands over disconnect-all and
    // stops the worker. The worker is quick and its sent reply waits behind that
    // handler, so the worker seems to be in its reply; the stop must still end it.
    bool handedOver = false;
    bool replyQueued = false;
    bool stopped = false;
    bool handled = false;
    recorder_.onDeviceChange = [&] {
        handedOver = worker_->HandOver(CMD_DISCONNECT_ALL, PHASE_EXIT_DISCONNECT);
        replyQueued = SentMessageWaits();
        stopped = worker_->StopAfterHandedOver(10000);
        handled = true;
    };
    recorder_.Clear();
    std::thread windows([&] {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(recorder_.Handle(), WM_DEVICECHANGE, 0, 0, SMTO_NORMAL, 20000, &answer);
    });
    const bool returned = PumpUntil([&] { return handled; }, 15000);
    windows.join();
    ASSERT_TRUE(returned);
    EXPECT_TRUE(handedOver);
    EXPECT_TRUE(replyQueued);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(Rows()[0].device.connected);
    ASSERT_EQ(recorder_.Count(WM_THREAD_UPDATE), 1u);
    EXPECT_TRUE(recorder_.Messages().back().sent);
}

TEST_F(WorkerTest, AHandOverHearsOfAnArrivalThatCameBeforeItsWait) {
    const DeviceIdentity chosen = StartWithMassStorage();
    RunUntilPhase(CMD_CONNECT, PHASE_CONNECTING, 0, chosen, PHASE_WAIT_ARRIVAL);

    // Windows' notice is already waiting, and seen, when the next hand-over begins to
    // wait for the connect that waits for it.
    recorder_.onDeviceChange = [&] { worker_->OsDetectEvent.Set(); };
    std::thread windows([&] {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(recorder_.Handle(), WM_DEVICECHANGE, 0x8000, 0, SMTO_NORMAL, 20000, &answer);
    });
    EXPECT_TRUE(SentMessageWaits());
    std::atomic<bool> rescued{false};
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        const ULONGLONG end = ::GetTickCount64() + 5000;
        while (!done.load() && ::GetTickCount64() < end) ::Sleep(5);
        if (done.load()) return;
        rescued = true;  // the hand-over did not hear the notice; let the test end
        worker_->OsDetectEvent.Set();
    });
    const bool handedOver = worker_->HandOver(CMD_SEARCH, PHASE_SEARCHING);
    done = true;
    watchdog.join();
    windows.join();
    EXPECT_TRUE(handedOver);
    EXPECT_FALSE(rescued.load());
    EXPECT_TRUE(Rows()[0].device.connected);
}

TEST_F(WorkerTest, NoHandOverFromAMessageSentDuringAHandOversWait) {
    const DeviceIdentity chosen = StartWithMassStorage();
    RunUntilPhase(CMD_CONNECT, PHASE_CONNECTING, 0, chosen, PHASE_WAIT_ARRIVAL);

    // Windows reports the arrival while this thread waits to hand over the next command.
    bool nested = false;
    bool nestedTried = true;
    bool nestedHandedOver = true;
    recorder_.onDeviceChange = [&] {
        worker_->OsDetectEvent.Set();
        nested = worker_->IsNested();
        nestedTried = worker_->TryHandOver(CMD_CHECK, PHASE_SEARCHING);
        nestedHandedOver = worker_->HandOver(CMD_CHECK, PHASE_SEARCHING);
    };
    // Nothing is dispatched before the hand-over's wait, so the notice arrives inside it.
    std::thread windows([&] {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(recorder_.Handle(), WM_DEVICECHANGE, 0x8000, 0, SMTO_NORMAL, 10000, &answer);
    });
    const bool handedOver = worker_->HandOver(CMD_SEARCH, PHASE_SEARCHING);
    windows.join();
    EXPECT_TRUE(handedOver);
    EXPECT_TRUE(nested);
    EXPECT_FALSE(nestedTried);
    EXPECT_FALSE(nestedHandedOver);
    ASSERT_TRUE(PumpUntil([&] { return worker_->PendingCommand.load() == 0; }));
    EXPECT_TRUE(Rows()[0].device.connected);
}

TEST_F(WorkerTest, WindowsWaitForDataLockAnswersSentMessages) {
    WorldSetup world;
    world.units = {MakeUnit(1, 1)};
    StartWith(world, 1);

    // The worker's poll holds the lock across library calls that may take seconds;
    // meanwhile Windows' device notice (sent) must still reach the window, and its
    // handler counts as nested, since the window's wait cannot go on before it returns.
    ASSERT_TRUE(worker_->DataLock.Lock(10000));
    bool handled = false;
    bool nested = false;
    recorder_.onDeviceChange = [&] {
        handled = true;
        nested = worker_->IsNested();
        worker_->DataLock.Unlock();
    };
    std::thread windows([&] {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(recorder_.Handle(), WM_DEVICECHANGE, 0x8000, 0, SMTO_NORMAL, 10000, &answer);
    });
    {
        WindowDataLock hold(worker_.get());
        EXPECT_TRUE(handled);
        EXPECT_TRUE(nested);
        EXPECT_FALSE(worker_->IsNested()) << "nested only while the wait runs";
    }
    windows.join();
    ASSERT_TRUE(worker_->DataLock.Lock(0)) << "the hold gave the lock back";
    worker_->DataLock.Unlock();
}

}  // namespace
