// The one worker thread of Tandrel: every slow or blocking device operation runs here.
//
// Once a cycle (about a second) it re-reads the adapters, reads the Wi-Fi state of the
// unit shown in the property dialog and polls the connected devices, all under
// DataLock; it searches again when something changed, then runs the command the user
// interface handed over, then sleeps in ticks, watching StopRequest.
//
// Threads and shared data - the rule, checked in every file of this folder:
//  - Members the user interface reads or writes while the worker runs are atomics
//    (NotifyWnd, StopRequest, PendingCommand, ThreadPhase, CommandRow, PropertyRow,
//    ScanRequest, FirstSearchDone and the UnitWlanInfo fields). Nothing does a
//    read-modify-write on them across the threads.
//  - The command target (CommandRow and the identity beside it) is written by the user
//    interface only while it holds CommandLock and before it stores PendingCommand
//    (release), and read by the worker only after it loaded a non-zero PendingCommand
//    (acquire) and before it releases CommandLock; so the two never overlap.
//  - The adapter list is touched only through WorkerModel, which takes the list's own
//    short lock for each copy-out or merge and never holds it across a Kovrel call, a
//    wait, a message box or SendMessage: the worker copies the records it hands the
//    library into locals under the lock and calls the library with those copies.
//  - DataLock keeps the places of the design: the poll step of every cycle, the unit
//    sweep of both easy-connection commands (the worker's, before the search after a
//    switch, not the toolbar's) and the first adapter re-read of both easy-connection
//    operations.
//  - Lock order: DataLock, then the list's lock, then the settings' lock. CommandLock
//    is waited for only by the user interface, holding none of the others, since the
//    command before may need DataLock to end; the worker never waits for it.
//  - Every wait of the user interface that the worker's SendMessage can meet (a
//    hand-over, the wait for the end) keeps handling sent messages: HandOver, WaitForEnd,
//    StopAfterHandedOver; so does its wait for DataLock (LockDataForWindow), which the
//    poll holds across library calls that may be slow.
//  - A command is stored under handOverGate_, which the worker closes for good once it
//    has seen StopRequest. A command stored before that is dispatched before the thread
//    ends (its CommandLock released, its reply given), none is stored after; so a stop
//    never drops a command and the worker never ends holding CommandLock. The
//    disconnect a stop may carry (StopAfterHandedOver) needs no slot: it runs also where
//    a hand-over was refused.
//  - Once a stop carries the disconnect, only disconnects start: every search, check,
//    poll, unit Wi-Fi query and connect looks for it before each library call and ends
//    there (StopCarriesDisconnect), so that a command under way or still in the slot
//    gives way to the disconnect at its next step.
//  - Nothing may hand a command over, nor start a modal loop, where the worker waits
//    for this thread: inside the worker's sent WM_THREAD_UPDATE, or inside a sent
//    message handled by one of the waits above. IsNested() tells; HandOver and
//    TryHandOver refuse there.
//  - The lost-device notices and the property dialog's unit cross the threads as copies
//    under small locks of their own, leaves of the lock order; no element pointer does.
//  - The object outlives its thread: the destructor checks that the thread has ended.
#pragma once

#include "core/device/DeviceRecords.h"
#include "core/kovrel/KovrelLibrary.h"
#include "core/wifi/EasyConnection.h"
#include "core/worker/CommandCodes.h"
#include "core/worker/LostDeviceNotices.h"
#include "core/worker/WorkerModel.h"
#include "framework/SyncObjects.h"
#include "framework/WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// Waits for `object` while handling the messages other threads send to this one, so
// that a sender waiting for our answer cannot keep the object from being signalled.
// `end`, when given, is a second object that ends the wait unsuccessfully (the
// worker's thread handle). A handler run during the wait is nested (IsNested). True
// when `object` was signalled first.
bool WaitHandlingSentMessages(HANDLE object, HANDLE end, DWORD ms);

class CCommandThread : public framework::WorkerThread {
public:
    // What the worker calls besides the model: the library, the length of one tick of
    // the sleep between cycles (ten ticks a cycle) and the easy-connection switch's wait
    // for a new network. Tests shorten both.
    struct Options {
        KovrelImports kovrel = KovrelLibrary::Linked();
        DWORD tickMs = 100;
        SwitchWait switchWait;
    };

    static constexpr int kLastStatusRows = 10000;
    static constexpr int kTicksPerCycle = 10;

    CCommandThread();
    explicit CCommandThread(const Options& options);
    // The thread must have ended (StopAfterHandedOver). One that still runs is a
    // programming error: it is written to the debugger output, stopped and waited for
    // a few seconds, and when it still runs the process ends rather than free what
    // the thread uses.
    ~CCommandThread() override;

    // ---- The user interface's side (CommandHandOver.cpp), from the window's thread ----

    // Hands over one command the way the user interface must: waits for CommandLock
    // (handling sent messages meanwhile), stores phase, row and the identity of the
    // row's unit and device (or none), and the command last. The worker releases the
    // lock when it has finished the command. True when the command was handed over;
    // false, with nothing stored, when IsNested(), when StopRequest is set, or when the
    // thread ends during the wait. Handing over CMD_DISCONNECT_ALL (the exit's) first
    // ends a wait for Windows in the command before it, as the progress dialog's Cancel
    // button does, so that an exit never waits for a device notice that may not come.
    // Call it holding neither DataLock nor the list's lock. Show the progress dialog only
    // when it returned true.
    bool HandOver(int command, int phase, int row = 0, const DeviceIdentity* target = nullptr);

    // The same without waiting: also false while the worker still runs the command
    // before (CommandLock taken). For handlers that have no idle test, such as the search
    // after a lost device, so that the window never freezes in a hand-over behind a
    // command that waits for Windows.
    bool TryHandOver(int command, int phase, int row = 0, const DeviceIdentity* target = nullptr);

    // True when the calling thread must neither hand over a command nor start a modal
    // loop (a progress dialog, a message box): it is handling the worker's sent reply
    // (InWorkerReply), or a message sent to it inside HandOver, WaitForEnd,
    // StopAfterHandedOver or LockDataForWindow. The wait's owner cannot go on until that
    // handler returns.
    bool IsNested() const;

    // True while the calling thread handles a message sent from another thread, has not
    // answered it with ReplyMessage, and the worker waits in its sent WM_THREAD_UPDATE
    // (the reply to CMD_DISCONNECT_ALL) for this very thread. Meant for the handler of
    // WM_THREAD_UPDATE: the reply it handles then is the worker's. (In the handler of
    // another sent message during that wait it is true as well; refusing a hand-over
    // there costs nothing, since only an exit hands over CMD_DISCONNECT_ALL.)
    bool InWorkerReply() const;

    // What the worker does last, after whatever was handed over before the stop.
    enum class LastWork { kNothing, kDisconnectAll };

    // The one way for the exit and for Windows' end of session to end the worker: sets
    // StopRequest and OsDetectEvent, so that no wait for Windows holds the worker,
    // resumes a thread never resumed, and waits for the thread's end, handling sent
    // messages. The worker first dispatches whatever was handed over and not yet run,
    // its reply included, then does `last`.
    // kDisconnectAll disconnects every device still marked connected, without a reply
    // and without waiting for Windows, so that a program that ends leaves no device in
    // use even where its own CMD_DISCONNECT_ALL was refused (inside a wait of this
    // thread's, or with the command slot taken). Windows may end the process at any
    // moment of a session's end, so the disconnects come first: from the stop on, no
    // search, check, poll or connect starts (one under way ends at its next library
    // call; the interfaces of a connect under way are disconnected again at once), and
    // an easy-connection switch not yet begun is left out. A command in the slot still
    // gives its lock back and its reply (a disconnect and CMD_DISCONNECT_ALL do their
    // work, which is disconnecting), so no progress window waits for it.
    // True when the thread has ended; false when `ms` passed first, or inside the
    // worker's sent reply, where the worker waits for this thread and so could never
    // end: that is told after a short wait that lets the worker's reply through, since
    // InWorkerReply also holds in another sent message handled while the reply is on
    // its way. Call it holding neither DataLock nor the list's lock: the worker may
    // need them to finish its cycle or the command it runs.
    bool StopAfterHandedOver(DWORD ms = INFINITE, LastWork last = LastWork::kNothing);

    // The wait for the thread's end alone, after StopRequest and OsDetectEvent: handles
    // sent messages meanwhile, since the worker may be inside SendMessage (the reply to
    // CMD_DISCONNECT_ALL) until this thread answers it. False when `ms` passed first.
    // The same locks as StopAfterHandedOver must be free.
    bool WaitForEnd(DWORD ms = INFINITE);

    // The user interface's hold of DataLock (WindowDataLock below): waits as HandOver
    // does, handling sent messages, so that the window still answers Windows' device
    // notices and other programs while the worker's poll holds the lock across slow
    // library calls. A handler run during the wait is nested (IsNested). Returns holding
    // the lock; the caller releases it.
    void LockDataForWindow();

    // The property dialog's unit, followed by identity: the worker reads the Wi-Fi state
    // of this unit wherever rows have moved since `row` showed it, and changes nothing
    // while the unit is not listed. Sets UnitRssi to 255 (no data yet) and PropertyRow
    // to `row` (not -1). A PropertyRow written directly, without a unit, names
    // whatever that row shows in each cycle.
    void SetPropertyUnit(int row, const ServerRecord& unit);
    // PropertyRow = -1 and no unit: the dialog has closed.
    void ClearPropertyUnit();

    // The notices behind the WM_DEVICE_LOST messages posted so far and not yet taken,
    // oldest first (LostDeviceNotices.h). Call on each WM_DEVICE_LOST.
    std::vector<LostDeviceNotice> TakeLostDevices() { return lostDevices_.TakeAll(); }

    std::atomic<HWND> NotifyWnd{nullptr};
    std::atomic<int> StopRequest{0};
    std::atomic<int> PendingCommand{0};
    std::atomic<int> ThreadPhase{0};
    // UnitWlanInfo: written by the worker, read by the property dialog; SetPropertyUnit
    // empties it (UnitRssi 255) for the new unit under propertyLock_, under which the
    // worker stores a followed unit's values.
    std::atomic<int> UnitApMode{0};
    std::atomic<uint8_t> UnitMainChannel{0};
    std::atomic<uint8_t> UnitSubChannel{0};
    std::atomic<uint8_t> UnitRssi{255};
    std::atomic<int> CommandRow{0};
    std::atomic<int> PropertyRow{-1};
    framework::Event OsDetectEvent{false, false};
    std::atomic<int> ScanRequest{0};
    framework::Semaphore DataLock{1, 1};
    framework::Semaphore CommandLock{1, 1};
    // Worker only, and the destructor once the thread has ended.
    uint32_t TimerPeriod = 0;
    std::atomic<uint8_t> FirstSearchDone{0};
    // Worker only: status per row at the previous CMD_CHECK, and the device count that
    // check reported. One worker exists per process, so the count lives here with it.
    int LastStatus[kLastStatusRows] = {};
    int LastCheckCount = 0;

    // The device operations and the easy-connection switches; worker thread only.
    // Apply and cancel take DataLock themselves around their adapter re-reads.
    void SearchServers();
    int CheckDevices();
    // With `expected` (the device the user or the automatic connection chose), the device
    // is found wherever the rows have moved it since; only a device no longer listed is a
    // row that does not map.
    void ConnectDevice(int row, const DeviceIdentity* expected = nullptr);
    void DisconnectDevice(int row, bool noWait, const DeviceIdentity* expected = nullptr);
    bool PollConnectedDevices(HWND notify, bool changed);
    void QueryUnitWlanInfo(int row);
    int ApplyEasyConnection();
    int CancelEasyConnection();

protected:
    bool InitInstance() override { return true; }
    int Run() override;
    int ExitInstance(int runResult) override { return framework::WorkerThread::ExitInstance(runResult); }

private:
    void RunCycle();
    void Dispatch(HWND notify);
    void DisconnectConnectedRows(bool noWait);
    // Reads every row's status from the library into `rows` and `statuses` and stores it.
    // False when a stop that carries the disconnect cut it short: `rows` holds only the
    // rows read.
    bool RefreshStatuses(std::vector<RowCopy>& rows, std::vector<int>& statuses);
    // Prints "Device#%d %08lXh" for each of a unit's devices.
    static void PrintDevices(const std::vector<uint32_t>& deviceIds);
    // Clears the command (and the phase when asked) before the lock goes back, so the
    // user interface never sees the lock free with the old command still set.
    void FinishCommand(bool clearPhase);
    // Once StopRequest is seen: closes the gate to hand-overs, runs the command that
    // came through it before, if any, and then the stop's last work.
    void EndHandOvers();
    // A stop that carries the disconnect was asked: nothing but disconnects starts.
    // Set before StopRequest, so it may be seen a moment before StopRequest is.
    bool StopCarriesDisconnect() const { return disconnectAllOnStop_.load(); }
    // The reply to CMD_DISCONNECT_ALL, sent, with the marks InWorkerReply reads.
    void SendReply(HWND notify, WPARAM wParam, LPARAM lParam);
    // The unit sweep of an easy-connection command whose switch succeeded, before its
    // search, under DataLock.
    void SweepUnitsBeforeSearch();
    // The unit named by SetPropertyUnit while PropertyRow is still `row`.
    bool PropertyUnit(int row, ServerRecord& unit);
    // The unit Wi-Fi query of a unit known by identity; nothing when it is not listed.
    void QueryUnitWlanInfo(const ServerRecord& unit);
    // Stores the unit's Wi-Fi state as UnitWlanInfo when the library answers in form;
    // `followed`: only while SetPropertyUnit still names that unit.
    void ReadUnitWlanInfo(const ServerRecord& unit, bool followed);
    // The user-interface side's checks and stores (CommandHandOver.cpp).
    bool MayHandOver() const;
    bool StoreCommand(int command, int phase, int row, const DeviceIdentity* target);
    // The last work, then StopRequest, then OsDetectEvent, and a suspended thread let run.
    void RequestStop(LastWork last = LastWork::kNothing);
    // When a destroyed object's thread still runs: stops it and waits a while.
    void EnsureEnded();
    // The identity handed over with CommandRow, or null when none was.
    const DeviceIdentity* CommandTarget() const { return hasCommandTarget_ ? &commandTarget_ : nullptr; }
    // Waits on OsDetectEvent unless an exit has begun (StopRequest, or a
    // CMD_DISCONNECT_ALL waiting to be handed over); the event was reset before the
    // library call that makes Windows report the device.
    void WaitForWindows(int phase);
    void BeginDacTimer();
    void EndDacTimer();
    static void Post(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Queues the notice and posts its WM_DEVICE_LOST; nothing without a window.
    void PostLost(LostDeviceNotice notice, HWND notify);

    KovrelLibrary kovrel_;
    DWORD tickMs_;
    WorkerModel model_;
    EasyConnection easyConnection_;
    DeviceIdentity commandTarget_{};
    bool hasCommandTarget_ = false;

    std::mutex handOverGate_;
    bool handOversClosed_ = false;
    // Set before StopRequest, read by the worker before each step; only ever set, so a
    // second stop never takes back the first one's disconnect.
    std::atomic<bool> disconnectAllOnStop_{false};
    // Set by HandOver(CMD_DISCONNECT_ALL) while it waits for the lock: the command
    // before it does not wait for Windows.
    std::atomic<bool> disconnectAllWaiting_{false};
    // The worker is inside SendMessage to the thread replyThread_.
    std::atomic<bool> replying_{false};
    std::atomic<DWORD> replyThread_{0};
    // Signalled except while the worker is inside its sent reply (manual reset).
    framework::Event replyDone_{true, true};

    std::mutex propertyLock_;
    ServerRecord propertyUnit_{};
    int propertyUnitRow_ = -1;
    bool hasPropertyUnit_ = false;

    LostDeviceNotices lostDevices_;
};

// Holds the worker's DataLock on the user interface's side for as long as it lives
// (CCommandThread::LockDataForWindow); holds nothing without a worker.
class WindowDataLock {
public:
    explicit WindowDataLock(CCommandThread* worker) : worker_(worker) {
        if (worker_) worker_->LockDataForWindow();
    }
    ~WindowDataLock() {
        if (worker_) worker_->DataLock.Unlock();
    }
    WindowDataLock(const WindowDataLock&) = delete;
    WindowDataLock& operator=(const WindowDataLock&) = delete;

private:
    CCommandThread* worker_;
};
