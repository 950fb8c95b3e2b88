#include "core/worker/CommandThread.h"

#include "core/wifi/WlanClient.h"

#include <mmsystem.h>

namespace {

// Waits for `object` while handling the messages other threads send to this one, so
// that a sender waiting for our answer cannot keep the object from being signalled.
// False when `ms` passed first.
bool WaitHandlingSentMessages(HANDLE object, DWORD ms) {
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        DWORD left = INFINITE;
        if (ms != INFINITE) {
            const ULONGLONG spent = ::GetTickCount64() - start;
            left = spent >= ms ? 0 : static_cast<DWORD>(ms - spent);
        }
        const DWORD result = ::MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_SENDMESSAGE);
        if (result == WAIT_OBJECT_0) return true;
        if (result != WAIT_OBJECT_0 + 1) return false;
        // Peeking hands every pending sent message to its window procedure.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

}  // namespace

CCommandThread::CCommandThread() : CCommandThread(Options{}) {}

CCommandThread::CCommandThread(const Options& options)
    : kovrel_(options.kovrel),
      tickMs_(options.tickMs),
      easyConnection_(CWlanClient::GetInstance(), DataLock.Handle(), options.switchWait) {}

CCommandThread::~CCommandThread() {
    // The owner destroys the object only after the thread has ended.
    if (TimerPeriod != 0) {
        ::timeEndPeriod(TimerPeriod);
        TimerPeriod = 0;
    }
}

void CCommandThread::HandOver(int command, int phase, int row, const DeviceIdentity* target) {
    // The command before ours may be waiting for Windows' device notice, which reaches
    // the main dialog as a sent message, or be sending its own reply.
    WaitHandlingSentMessages(CommandLock.Handle(), INFINITE);
    ThreadPhase.store(phase);
    CommandRow.store(row);
    hasCommandTarget_ = target != nullptr;
    if (target) commandTarget_ = *target;
    PendingCommand.store(command, std::memory_order_release);
}

bool CCommandThread::WaitForEnd(DWORD ms) { return WaitHandlingSentMessages(Handle(), ms); }

int CCommandThread::Run() {
    for (;;) {
        RunCycle();
        for (int tick = 0; tick < kTicksPerCycle; ++tick) {
            ::Sleep(tickMs_);
            if (StopRequest.load() != 0) return 0;
        }
    }
}

void CCommandThread::RunCycle() {
    DataLock.Lock();
    HWND notify = NotifyWnd.load();
    const bool changed = CWlanClient::GetInstance().QueryCurrentCondition(ScanRequest.load() != 0) != FALSE;
    // The easy-connection page sets ScanRequest only while it holds DataLock, so no
    // request can fall between the read above and this clear.
    ScanRequest.store(0);
    int propertyRow = PropertyRow.load();
    if (propertyRow == -1) {
        UnitRssi.store(255);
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
        if (notify) ::SendMessageW(notify, WM_THREAD_UPDATE, 1, 0);
        break;
    case CMD_EASYCONNECT_APPLY:
    case CMD_EASYCONNECT_CANCEL: {
        const bool apply = command == CMD_EASYCONNECT_APPLY;
        DisconnectConnectedRows(false);
        ThreadPhase.store(apply ? PHASE_EASYCONNECT_APPLY : PHASE_EASYCONNECT_CANCEL);
        int r = apply ? ApplyEasyConnection() : CancelEasyConnection();
        if (r != 0) {
            ThreadPhase.store(PHASE_SEARCHING);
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
        Post(notify, WM_THREAD_UPDATE, (count != LastCheckCount || statusChanged) ? 1 : 2, 0);
        LastCheckCount = count;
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

void CCommandThread::Post(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (wnd) ::PostMessageW(wnd, msg, wParam, lParam);
}

int CCommandThread::ApplyEasyConnection() { return easyConnection_.ApplyEasyConnection(); }

int CCommandThread::CancelEasyConnection() { return easyConnection_.CancelEasyConnection(); }
