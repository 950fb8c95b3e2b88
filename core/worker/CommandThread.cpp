#include "core/worker/CommandThread.h"

#include "base/DebugOut.h"
#include "core/wifi/WlanClient.h"
#include "core/worker/TimerPeriod.h"

#include <cstdlib>

namespace {

// How long a destroyed object waits for a thread that should have ended already.
constexpr DWORD kEndWaitMs = 5000;

}  // namespace

CCommandThread::CCommandThread() : CCommandThread(Options{}) {}

CCommandThread::CCommandThread(const Options& options)
    : kovrel_(options.kovrel),
      tickMs_(options.tickMs),
      easyConnection_(CWlanClient::GetInstance(), DataLock.Handle(), options.switchWait) {}

CCommandThread::~CCommandThread() {
    EnsureEnded();
    if (TimerPeriod != 0) {
        EndTimerPeriod(TimerPeriod);
        TimerPeriod = 0;
    }
}

void CCommandThread::EnsureEnded() {
    HANDLE thread = Handle();
    if (!thread || ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) return;
    base::DebugOut(L"CCommandThread destroyed while its thread runs\n");
    RequestStop();
    if (WaitForEnd(kEndWaitMs)) return;
    // Freeing the object now would let the thread run on in freed memory.
    base::DebugOut(L"CCommandThread: the thread did not end; ending the process\n");
    std::abort();
}

int CCommandThread::Run() {
    while (StopRequest.load() == 0) {
        RunCycle();
        for (int tick = 0; tick < kTicksPerCycle && StopRequest.load() == 0; ++tick) ::Sleep(tickMs_);
    }
    EndHandOvers();
    return 0;
}

void CCommandThread::EndHandOvers() {
    {
        std::lock_guard<std::mutex> hold(handOverGate_);
        handOversClosed_ = true;
    }
    // The stop may come right after a hand-over, as when Windows ends the session: the
    // command still goes through the dispatch (the exit's disconnect-all above all), so
    // that none is lost and CommandLock is free when the thread ends. Its waits for
    // Windows end at once; with a stop that carries the disconnect, only its disconnects
    // run.
    if (PendingCommand.load(std::memory_order_acquire) != 0) Dispatch(NotifyWnd.load());
    if (!StopCarriesDisconnect()) return;
    // A connect that ended before the stop, or one the exit's disconnect-all could not
    // reach, is marked by now. Nobody waits for a reply any more.
    DisconnectConnectedRows(true);
    ThreadPhase.store(PHASE_NONE);
}

void CCommandThread::RunCycle() {
    DataLock.Lock();
    HWND notify = NotifyWnd.load();
    const bool changed = CWlanClient::GetInstance().QueryCurrentCondition(ScanRequest.load() != 0) != FALSE;
    // The easy-connection page sets ScanRequest only while it holds DataLock, so no
    // request can fall between the read above and this clear.
    ScanRequest.store(0);
    const int propertyRow = PropertyRow.load();
    ServerRecord propertyUnit;
    if (propertyRow == -1) {
        UnitRssi.store(255);
    } else if (PropertyUnit(propertyRow, propertyUnit)) {
        QueryUnitWlanInfo(propertyUnit);
    } else {
        QueryUnitWlanInfo(propertyRow);
    }
    bool lost = PollConnectedDevices(notify, changed);
    DataLock.Unlock();
    if (lost) {
        SearchServers();
        Post(notify, WM_THREAD_UPDATE, 1, 0);
    }
    Dispatch(notify);
}

void CCommandThread::FinishCommand(bool clearPhase) {
    // A user interface that writes the members itself hands over no identity; it must
    // not inherit the one of an earlier HandOver.
    hasCommandTarget_ = false;
    // Command before phase: whoever sees the phase at 0 also sees no command pending.
    PendingCommand.store(0);
    if (clearPhase) ThreadPhase.store(PHASE_NONE);
    CommandLock.Unlock();
}

void CCommandThread::Dispatch(HWND notify) {
    const int command = PendingCommand.load(std::memory_order_acquire);
    // Nothing handed over: the lock is either free already or just taken by a user
    // interface that has not stored its command yet; releasing it here would let a
    // second hand-over overwrite the first.
    if (command == 0) return;
    switch (command) {
    case CMD_SEARCH:
        SearchServers();
        FinishCommand(false);
        Post(notify, WM_THREAD_UPDATE, 1, 0);
        break;
    case CMD_CONNECT:
    case CMD_DISCONNECT:
        if (command == CMD_CONNECT) {
            ConnectDevice(CommandRow.load(), CommandTarget());
        } else {
            DisconnectDevice(CommandRow.load(), false, CommandTarget());
        }
        ThreadPhase.store(PHASE_SEARCHING);
        SearchServers();
        FinishCommand(true);
        Post(notify, WM_THREAD_UPDATE, 1, 0);
        break;
    case CMD_DISCONNECT_ALL:
        DisconnectConnectedRows(true);
        FinishCommand(true);
        // Sent, not posted: the main dialog has handled the result before the exit
        // goes on. Its wait for our end keeps dispatching sent messages.
        SendReply(notify, 1, 0);
        break;
    case CMD_EASYCONNECT_APPLY:
    case CMD_EASYCONNECT_CANCEL: {
        const bool apply = command == CMD_EASYCONNECT_APPLY;
        DisconnectConnectedRows(false);
        ThreadPhase.store(apply ? PHASE_EASYCONNECT_APPLY : PHASE_EASYCONNECT_CANCEL);
        // A stop that carries the disconnect leaves a switch not yet begun out (reply:
        // nothing switched): it may wait half a minute for the network, or for the user
        // in a box, while Windows ends the process; the adapter stays where it is, as at
        // any exit.
        const int r = StopCarriesDisconnect() ? 0 : apply ? ApplyEasyConnection() : CancelEasyConnection();
        if (r != 0) {
            ThreadPhase.store(PHASE_SEARCHING);
            SweepUnitsBeforeSearch();
            SearchServers();
        }
        FinishCommand(true);
        Post(notify, WM_THREAD_UPDATE, 1,
             (apply ? kEasyConnectApplyReply : kEasyConnectCancelReply) | static_cast<LPARAM>(r & 0xFFFF));
        break;
    }
    case CMD_CHECK: {
        const int rc = CheckDevices();
        FinishCommand(false);
        const int count = rc & 0x7FFFFFFF;
        const bool statusChanged = (static_cast<uint32_t>(rc) & 0x80000000u) != 0;
        const WPARAM changed = (count != LastCheckCount || statusChanged) ? 1 : 2;
        // Stored before the reply is posted, so that whoever has the reply also sees
        // the count it answers.
        LastCheckCount = count;
        Post(notify, WM_THREAD_UPDATE, changed, 0);
        break;
    }
    default:
        // An unknown code is dropped rather than left pending for ever.
        FinishCommand(true);
        break;
    }
}

void CCommandThread::DisconnectConnectedRows(bool noWait) {
    // The row count is taken again before every row: a disconnect may change the model.
    for (int row = 0; row < model_.RowCount(); ++row) {
        RowCopy copy;
        if (model_.CopyRow(row, nullptr, copy) && copy.device.connected) {
            const DeviceIdentity identity = copy.Identity();
            DisconnectDevice(row, noWait, &identity);
        }
    }
}

void CCommandThread::SweepUnitsBeforeSearch() {
    // The units found before the switch lose their marks, so that the search after it
    // lists only the units it finds. This belongs to the command, not to the toolbar
    // handler before the hand-over: there it could fall between two merges of a search
    // under way and drop units that search had just found. It comes after the
    // disconnects, so that a device connected on a unit that missed the last search is
    // disconnected before the switch rather than dropped from the list; and only when a
    // search follows, since marks cleared without one would make the next search drop
    // every unit, devices connected meanwhile included.
    DataLock.Lock();
    model_.SweepUnits();
    DataLock.Unlock();
}

void CCommandThread::SendReply(HWND notify, WPARAM wParam, LPARAM lParam) {
    if (!notify) return;
    replyDone_.Reset();
    replyThread_.store(::GetWindowThreadProcessId(notify, nullptr));
    replying_.store(true);
    ::SendMessageW(notify, WM_THREAD_UPDATE, wParam, lParam);
    replying_.store(false);
    replyDone_.Set();
}

bool CCommandThread::PropertyUnit(int row, ServerRecord& unit) {
    std::lock_guard<std::mutex> hold(propertyLock_);
    if (!hasPropertyUnit_ || propertyUnitRow_ != row) return false;
    unit = propertyUnit_;
    return true;
}

void CCommandThread::Post(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (wnd) ::PostMessageW(wnd, msg, wParam, lParam);
}

int CCommandThread::ApplyEasyConnection() { return easyConnection_.ApplyEasyConnection(); }

int CCommandThread::CancelEasyConnection() { return easyConnection_.CancelEasyConnection(); }
