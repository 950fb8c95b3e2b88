#include "app/AutoConnectTimers.h"

namespace {

// AutoConnect's answers (AutoConnectPass.h): 2 the last row walked was connectable, so
// the start phase goes on; 1 and 3 end it.
constexpr int kPassGoesOn = 2;

}  // namespace

void AutoConnectTimers::Start(AutoConnectHost& host) { host.StartTimer(kStartTimer, kTickMs); }

void AutoConnectTimers::OnTimer(AutoConnectHost& host, UINT_PTR id) {
    // A tick queued before the timers stopped may still arrive.
    if (suspended_) return;
    if (id == kStartTimer) {
        OnStartTick(host);
    } else if (id == kPeriodicTimer) {
        OnPeriodicTick(host);
    } else if (id == kDeferredPassTimer) {
        OnDeferredTick(host);
    }
}

void AutoConnectTimers::OnStartTick(AutoConnectHost& host) {
    StartupElapsed += kTickMs;
    if (StartupElapsed > kStartPhaseMs && !PeriodicPhase) {
        EnterPeriodicPhase(host);
        return;
    }
    if (!host.FirstSearchDone()) return;
    TakeChance(host);
}

bool AutoConnectTimers::DialogFree(AutoConnectHost& host) const { return host.MayRunPass() && host.IsIdle(); }

void AutoConnectTimers::TakeChance(AutoConnectHost& host) {
    if (AutoConnectRunning || !host.AutoConnectSetting()) return;
    // Its progress dialogs would stand over the user's window, and a busy worker would
    // have it pass over every row: the pass waits for the dialog to be free instead. An
    // exit under way may yet be cancelled, and the checks would not report the change
    // that brought this chance again.
    if (suspended_ || !DialogFree(host)) {
        Defer(host, false);
        return;
    }
    // The skip is looked at only here, where a pass could really run, not first thing
    // at every tick: were a chance put off behind the disconnect's progress window, or
    // one that could not pass anyway, to use it up, the disconnect's own list update
    // would connect at once.
    if (SkipNextAutoConnect) {
        SkipNextAutoConnect = false;
        DropDeferred(host);
        return;
    }
    RunPass(host);
}

void AutoConnectTimers::RunPass(AutoConnectHost& host) {
    DropDeferred(host);
    AutoConnectRunning = true;
    const int result = host.AutoConnect();
    AutoConnectRunning = false;
    // An exit that began during the pass has stopped the timers already, and has ended
    // the pass after the row it was connecting: should the user cancel the exit, the
    // rows after it get their pass then, as no check would report them again.
    if (suspended_) {
        Defer(host, false);
        return;
    }
    if (!PeriodicPhase && result != kPassGoesOn) EnterPeriodicPhase(host);
}

void AutoConnectTimers::Defer(AutoConnectHost& host, bool message) {
    // A tick's or an update's pass put off as well makes the one pass theirs.
    if (passDeferred_) {
        deferredMessage_ = deferredMessage_ && message;
        return;
    }
    passDeferred_ = true;
    deferredMessage_ = message;
    // During an exit Resume starts the timer, should the exit be cancelled.
    if (!suspended_) host.StartTimer(kDeferredPassTimer, kDeferredPollMs);
}

void AutoConnectTimers::DropDeferred(AutoConnectHost& host) {
    if (!passDeferred_) return;
    passDeferred_ = false;
    host.StopTimer(kDeferredPassTimer);
}

void AutoConnectTimers::OnDeferredTick(AutoConnectHost& host) {
    // A user's disconnect dropped the pass.
    if (!passDeferred_) {
        host.StopTimer(kDeferredPassTimer);
        return;
    }
    if (!host.AutoConnectSetting()) {
        DropDeferred(host);
        return;
    }
    // A tick's or an update's pass is a chance like any other, the skip of a user's
    // disconnect since it was put off included. The message's pass is never put off
    // with a skip: the message passes nothing while one is set, and the disconnect
    // drops what was put off before it.
    if (!deferredMessage_) {
        TakeChance(host);
        return;
    }
    if (!DialogFree(host)) return;
    DropDeferred(host);
    host.AutoConnect();
}

void AutoConnectTimers::EnterPeriodicPhase(AutoConnectHost& host) {
    PeriodicPhase = true;
    host.StopTimer(kStartTimer);
    host.StartTimer(kPeriodicTimer, kTickMs);
}

void AutoConnectTimers::OnPeriodicTick(AutoConnectHost& host) {
    if (LostBalloonShown) {
        LostBalloonShown = false;
        host.StopTimer(kPeriodicTimer);
        host.StartTimer(kPeriodicTimer, kTickMs);
    }
    if (!host.IsIdle() || !host.IsAdapterShown() || !host.AutoConnectSetting()) return;
    if (host.UnitKnown()) {
        host.IssueCheck();
    } else if (SearchToggle == 0) {
        SearchToggle = 1;
    } else {
        host.IssueSearch();
        SearchToggle = 0;
    }
}

void AutoConnectTimers::OnListChanged(AutoConnectHost& host) {
    if (!PeriodicPhase) return;
    TakeChance(host);
}

void AutoConnectTimers::OnAutoConnectMessage(AutoConnectHost& host) {
    // Consumes nothing and marks nothing: a pass asked for from outside. Put off like
    // the other chances while a modal window of the dialog is open or an exit is under
    // way.
    if (SkipNextAutoConnect || AutoConnectRunning || !host.AutoConnectSetting()) return;
    if (suspended_ || !host.MayRunPass()) {
        Defer(host, true);
        return;
    }
    host.AutoConnect();
}

void AutoConnectTimers::OnLostBalloon(AutoConnectHost& host) {
    if (suspended_) return;
    LostBalloonShown = true;
    host.StopTimer(kPeriodicTimer);
    host.StartTimer(kPeriodicTimer, kAfterBalloonMs);
}

// A pass put off is kept, not dropped: the exit may yet be cancelled (its confirmation,
// say), and the periodic checks would not report the device freed meanwhile again.
void AutoConnectTimers::Suspend(AutoConnectHost& host) {
    suspended_ = true;
    host.StopTimer(kStartTimer);
    host.StopTimer(kPeriodicTimer);
    host.StopTimer(kDeferredPassTimer);
}

void AutoConnectTimers::Resume(AutoConnectHost& host) {
    if (!suspended_) return;
    suspended_ = false;
    host.StartTimer(PeriodicPhase ? kPeriodicTimer : kStartTimer, kTickMs);
    if (passDeferred_) host.StartTimer(kDeferredPassTimer, kDeferredPollMs);
}
