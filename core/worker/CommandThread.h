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
//  - DataLock keeps the places of the design: the poll step of every cycle and the
//    first adapter re-read of both easy-connection operations.
//  - Lock order: DataLock, then the list's lock, then the settings' lock. CommandLock
//    is waited for only by the user interface, holding none of the others, since the
//    command before may need DataLock to end; the worker never waits for it.
//  - Every wait of the user interface that the worker's SendMessage can meet (a
//    hand-over, the wait for the end) keeps handling sent messages: HandOver, WaitForEnd.
#pragma once

#include "core/device/DeviceRecords.h"
#include "core/kovrel/KovrelLibrary.h"
#include "core/wifi/EasyConnection.h"
#include "core/worker/CommandCodes.h"
#include "core/worker/WorkerModel.h"
#include "framework/SyncObjects.h"
#include "framework/WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <vector>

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
    ~CCommandThread() override;

    // Hands over one command the way the user interface must: waits for CommandLock
    // (handling sent messages meanwhile), stores phase, row and the identity of the
    // row's unit and device (or none), and the command last. The worker releases the
    // lock when it has finished the command. Call it holding neither DataLock nor the
    // list's lock.
    void HandOver(int command, int phase, int row = 0, const DeviceIdentity* target = nullptr);

    // The user interface's wait for the thread's end, after StopRequest and
    // OsDetectEvent: handles sent messages meanwhile, since the worker may be inside
    // SendMessage (the reply to CMD_DISCONNECT_ALL) until this thread answers it.
    // False when `ms` passed first.
    bool WaitForEnd(DWORD ms = INFINITE);

    std::atomic<HWND> NotifyWnd{nullptr};
    std::atomic<int> StopRequest{0};
    std::atomic<int> PendingCommand{0};
    std::atomic<int> ThreadPhase{0};
    // UnitWlanInfo: written by the worker only, read by the property dialog.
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
    // A row that no longer shows `expected` (when given) is a row that does not map.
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
    void RefreshStatuses(std::vector<RowCopy>& rows, std::vector<int>& statuses);
    // Prints "Device#%d %08lXh" for each of a unit's devices.
    static void PrintDevices(const std::vector<uint32_t>& deviceIds);
    // Clears the command (and the phase when asked) before the lock goes back, so the
    // user interface never sees the lock free with the old command still set.
    void FinishCommand(bool clearPhase);
    // The identity handed over with CommandRow, or null when none was.
    const DeviceIdentity* CommandTarget() const { return hasCommandTarget_ ? &commandTarget_ : nullptr; }
    // Waits on OsDetectEvent unless an exit has begun; the event was reset before the
    // library call that makes Windows report the device.
    void WaitForWindows(int phase);
    void BeginDacTimer();
    void EndDacTimer();
    static void Post(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

    KovrelLibrary kovrel_;
    DWORD tickMs_;
    WorkerModel model_;
    EasyConnection easyConnection_;
    DeviceIdentity commandTarget_{};
    bool hasCommandTarget_ = false;
};
