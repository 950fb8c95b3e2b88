// The user interface's side of the worker: handing a command over, telling whether a
// hand-over may happen here at all, ending the worker, taking DataLock, and naming the
// property dialog's unit.
#include "core/worker/CommandThread.h"

namespace {

// How long a stop inside a sent message waits for the worker to be out of its reply.
constexpr DWORD kReplyPassMs = 500;

// How many waits that handle sent messages the calling thread is inside: a handler run
// by one of them is nested, and the wait's owner cannot go on until it returns.
thread_local int sentMessageWaits = 0;

}  // namespace

bool WaitHandlingSentMessages(HANDLE object, HANDLE end, DWORD ms) {
    const HANDLE objects[2] = {object, end};
    const DWORD count = end ? 2 : 1;
    ++sentMessageWaits;
    const ULONGLONG start = ::GetTickCount64();
    bool signalled = false;
    for (;;) {
        DWORD left = INFINITE;
        if (ms != INFINITE) {
            const ULONGLONG spent = ::GetTickCount64() - start;
            left = spent >= ms ? 0 : static_cast<DWORD>(ms - spent);
        }
        // MWMO_INPUTAVAILABLE: a sent message that was already waiting when the wait
        // began (GetQueueStatus, for one, marks it seen) must end the wait too.
        const DWORD result = ::MsgWaitForMultipleObjectsEx(count, objects, left, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (result == WAIT_OBJECT_0) {
            signalled = true;
            break;
        }
        if (result != WAIT_OBJECT_0 + count) break;
        // Peeking hands every pending sent message to its window procedure.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    --sentMessageWaits;
    return signalled;
}

bool CCommandThread::MayHandOver() const { return !IsNested() && StopRequest.load() == 0; }

bool CCommandThread::StoreCommand(int command, int phase, int row, const DeviceIdentity* target) {
    std::lock_guard<std::mutex> hold(handOverGate_);
    if (handOversClosed_) {
        // The worker has stopped taking commands: this one would never run, and the
        // lock would stay taken for every hand-over after it.
        CommandLock.Unlock();
        return false;
    }
    ThreadPhase.store(phase);
    CommandRow.store(row);
    hasCommandTarget_ = target != nullptr;
    if (target) commandTarget_ = *target;
    PendingCommand.store(command, std::memory_order_release);
    return true;
}

bool CCommandThread::HandOver(int command, int phase, int row, const DeviceIdentity* target) {
    if (!MayHandOver()) return false;
    const bool exitDisconnect = command == CMD_DISCONNECT_ALL;
    if (exitDisconnect) {
        // Flag before event: a command that resets the event later still sees the flag.
        disconnectAllWaiting_.store(true);
        OsDetectEvent.Set();
    }
    // The command before ours may be waiting for Windows' device notice, which reaches
    // the main dialog as a sent message, or be sending its own reply. A thread that has
    // ended releases the lock no more.
    const bool locked = WaitHandlingSentMessages(CommandLock.Handle(), Handle(), INFINITE);
    if (exitDisconnect) disconnectAllWaiting_.store(false);
    return locked && StoreCommand(command, phase, row, target);
}

bool CCommandThread::TryHandOver(int command, int phase, int row, const DeviceIdentity* target) {
    if (!MayHandOver() || !CommandLock.Lock(0)) return false;
    return StoreCommand(command, phase, row, target);
}

bool CCommandThread::IsNested() const { return sentMessageWaits > 0 || InWorkerReply(); }

bool CCommandThread::InWorkerReply() const {
    if (!replying_.load() || ::GetCurrentThreadId() != replyThread_.load()) return false;
    // A reply answered early with ReplyMessage no longer holds the worker.
    return (::InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_REPLIED)) == ISMEX_SEND;
}

bool CCommandThread::StopAfterHandedOver(DWORD ms, LastWork last) {
    // InWorkerReply holds in the reply itself, where waiting for the end could never
    // succeed, but also in another sent message (Windows' end of session) handled
    // while the reply waits behind it or has just been answered. A short wait that lets
    // sent messages through ends in the second case, when the worker is out of its
    // reply.
    if (InWorkerReply() && !WaitHandlingSentMessages(replyDone_.Handle(), nullptr, kReplyPassMs)) return false;
    RequestStop(last);
    return WaitForEnd(ms);
}

void CCommandThread::RequestStop(LastWork last) {
    if (last == LastWork::kDisconnectAll) disconnectAllOnStop_.store(true);
    StopRequest.store(1);
    OsDetectEvent.Set();
    // A thread created suspended and never resumed ends only once it runs; it then
    // runs no cycle, only what was handed over.
    Resume();
}

bool CCommandThread::WaitForEnd(DWORD ms) { return WaitHandlingSentMessages(Handle(), nullptr, ms); }

void CCommandThread::LockDataForWindow() { WaitHandlingSentMessages(DataLock.Handle(), nullptr, INFINITE); }

void CCommandThread::SetPropertyUnit(int row, const ServerRecord& unit) {
    {
        std::lock_guard<std::mutex> hold(propertyLock_);
        propertyUnit_ = unit;
        propertyUnitRow_ = row;
        hasPropertyUnit_ = true;
        // The values held are another unit's, or an earlier window's: the new window
        // shows none until its own unit has answered, which it may never do.
        UnitRssi.store(255);
    }
    PropertyRow.store(row);
}

void CCommandThread::ClearPropertyUnit() {
    PropertyRow.store(-1);
    std::lock_guard<std::mutex> hold(propertyLock_);
    hasPropertyUnit_ = false;
}
