// The rules of the main dialog's two timers and of every chance of automatic connection.
//
// Timer 1 is the start phase: every 4 s for the first 80 s an automatic-connection pass,
// ending early once a pass finds nothing more to connect. Timer 2 follows for the rest
// of the run: every 4 s (once 20 s after a lost-device balloon) it has the worker check
// the devices, or search when no unit is known yet (every second tick), all only while
// automatic connection is on. A list update in the periodic phase and WM_AUTO_CONNECT
// are the other chances of a pass.
//
// A pass of a timer-1 tick or a list update that finds a modal window of the dialog
// open, or the worker busy, is put off, not dropped, and so is WM_AUTO_CONNECT's pass
// that finds a modal window open: a periodic check reports a change
// only when a status differs from what the check before saw, so a device freed
// meanwhile (by the easy-connection switch, say) would otherwise wait for good. A short
// timer watches for the moment the windows have closed and the dialog is idle again,
// and the pass then runs once, under the rules of any other.
//
// A user's disconnect drops a pass put off before it and makes the next chance that
// could really run a pass pass instead: a chance put off behind the disconnect's own
// progress window does not use the skip up, so the disconnect's own list update is
// the one that passes, and the device just disconnected is not connected again at once.
//
// Pure logic: the dialog hands it each tick and event, and it asks and acts through
// AutoConnectHost, so tests drive it with a clock of their own. Once an exit begins
// (Suspend) timers 1 and 2 stop and no pass runs, whatever arrives; a pass put off
// before or meanwhile, or cut short by the exit, waits, and an exit the user cancels
// (Resume) looks at it again.
#pragma once

#include <windows.h>

#include <cstdint>

class AutoConnectHost {
public:
    virtual ~AutoConnectHost() = default;
    virtual void StartTimer(UINT_PTR id, UINT ms) = 0;
    virtual void StopTimer(UINT_PTR id) = 0;
    // The worker has no command pending.
    virtual bool IsIdle() const = 0;
    // A pass may show its progress dialogs now: no modal window of the dialog is open
    // and the dialog is not inside a wait of the worker's.
    virtual bool MayRunPass() const = 0;
    virtual bool FirstSearchDone() const = 0;
    virtual bool AutoConnectSetting() const = 0;
    // An adapter has been shown since the last easy-connection switch was handed over.
    virtual bool IsAdapterShown() const = 0;
    // The adapter list knows at least one unit.
    virtual bool UnitKnown() const = 0;
    // One automatic-connection pass (AutoConnectPass.h): 1, 2 or 3.
    virtual int AutoConnect() = 0;
    // Hand the worker CMD_CHECK, or CMD_SEARCH, with the toolbar's drawing held until
    // the next list update.
    virtual void IssueCheck() = 0;
    virtual void IssueSearch() = 0;
};

class AutoConnectTimers {
public:
    static constexpr UINT_PTR kStartTimer = 1;
    static constexpr UINT_PTR kPeriodicTimer = 2;
    static constexpr UINT kTickMs = 4000;
    static constexpr unsigned kStartPhaseMs = 80000;
    static constexpr UINT kAfterBalloonMs = 20000;
    // Runs only while a pass is put off (3 is the dialog's exit retry).
    static constexpr UINT_PTR kDeferredPassTimer = 7;
    static constexpr UINT kDeferredPollMs = 250;

    // From the set-up: timer 1 starts.
    void Start(AutoConnectHost& host);
    void OnTimer(AutoConnectHost& host, UINT_PTR id);
    // WM_THREAD_UPDATE saying the lists changed: a pass in the periodic phase.
    void OnListChanged(AutoConnectHost& host);
    // WM_AUTO_CONNECT: one pass, from any sender.
    void OnAutoConnectMessage(AutoConnectHost& host);
    // The user disconnected a device: the next chance that could run a pass passes
    // instead, so the device is not connected again at once, and a pass put off before
    // is dropped (its timer stops at its next tick).
    void OnUserDisconnect() {
        SkipNextAutoConnect = true;
        passDeferred_ = false;
    }
    // A pass was put off and waits for the dialog to be free.
    bool PassDeferred() const { return passDeferred_; }
    // A balloon for one lost device: timer 2 waits 20 s before its next tick, also when
    // it was not running yet.
    void OnLostBalloon(AutoConnectHost& host);
    // An exit begins: the timers stop and no pass runs until Resume. A pass put off
    // stays put off, and so is every chance that arrives meanwhile.
    void Suspend(AutoConnectHost& host);
    // The exit was cancelled: the timer of the current phase runs again, and a pass put
    // off is looked at again.
    void Resume(AutoConnectHost& host);

    bool SkipNextAutoConnect = false;
    bool AutoConnectRunning = false;
    bool PeriodicPhase = false;
    // Milliseconds of the start phase counted in timer 1's ticks.
    unsigned StartupElapsed = 0;
    bool LostBalloonShown = false;
    // Without units, timer 2 searches on every second tick. One dialog per process, so
    // the byte lives here with its rules.
    uint8_t SearchToggle = 1;

private:
    void OnStartTick(AutoConnectHost& host);
    void OnPeriodicTick(AutoConnectHost& host);
    void EnterPeriodicPhase(AutoConnectHost& host);
    // A chance of a timer-1 tick or a list update: runs the pass, puts it off while the
    // dialog is not free or an exit is under way, or drops it by the rules (a user's
    // disconnect's skip among them).
    void TakeChance(AutoConnectHost& host);
    // A pass could run now: the dialog is free and the worker idle.
    bool DialogFree(AutoConnectHost& host) const;
    // The pass put off, at a tick of its timer.
    void OnDeferredTick(AutoConnectHost& host);
    // One pass; in the start phase its result may end that phase.
    void RunPass(AutoConnectHost& host);
    // `message`: WM_AUTO_CONNECT's pass, which neither ends the start phase nor consumes
    // a user's disconnect.
    void Defer(AutoConnectHost& host, bool message);
    void DropDeferred(AutoConnectHost& host);

    bool suspended_ = false;
    bool passDeferred_ = false;
    bool deferredMessage_ = false;
};
