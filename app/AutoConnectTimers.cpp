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
    if (SkipNextAutoConnect) {
        SkipNextAutoConnect = false;
        return;
    }
    if (!host.FirstSearchDone()) return;
    TakeChance(host);
}

void AutoConnectTimers::TakeChance(AutoConnectHost& host) {
    if (suspended_ || AutoConnectRunning || !host.AutoConnectSetting()) return;
    // Its progress dialogs would stand over the user's window, and a busy worker would
    // have it pass over every row: the pass waits for the dialog to be free instead.
    if (!host.MayRunPass() || !host.IsIdle()) {
        Defer(host, false);
        return;
    }
    RunPass(host);
}

void AutoConnectTimers::RunPass(AutoConnectHost& host) {
    DropDeferred(host);
    AutoConnectRunning = true;
    const int result = host.AutoConnect();
    AutoConnectRunning = false;
    // An exit that began during the pass has stopped the timers already.
    if (!PeriodicPhase && result != kPassGoesOn && !suspended_) EnterPeriodicPhase(host);
}

void AutoConnectTimers::Defer(AutoConnectHost& host, bool message) {
    // A tick's or an update's pass put off as well makes the one pass theirs.
    if (passDeferred_) {
        deferredMessage_ = deferredMessage_ && message;
        return;
    }
    passDeferred_ = true;
    deferredMessage_ = message;
    host.StartTimer(kDeferredPassTimer, kDeferredPollMs);
}

void AutoConnectTimers::DropDeferred(AutoConnectHost& host) {
    if (!passDeferred_) return;
    passDeferred_ = false;
    host.StopTimer(kDeferredPassTimer);
}

void AutoConnectTimers::OnDeferredTick(AutoConnectHost& host) {
    if (!passDeferred_) {
        host.StopTimer(kDeferredPassTimer);
        return;
    }
    // A chance like any other: a user's disconnect since makes it pass (the message's
    // pass leaves the skip for the next chance, as it does when it is not put off).
    if (SkipNextAutoConnect) {
        if (!deferredMessage_) SkipNextAutoConnect = false;
        DropDeferred(host);
        return;
    }
    if (!host.AutoConnectSetting()) {
        DropDeferred(host);
        return;
    }
    if (!host.MayRunPass() || !host.IsIdle()) return;
    if (deferredMessage_) {
        DropDeferred(host);
        host.AutoConnect();
    } else {
        RunPass(host);
    }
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
    if (!PeriodicPhase || suspended_) return;
    if (SkipNextAutoConnect) {
        SkipNextAutoConnect = false;
        return;
    }
    TakeChance(host);
}

void AutoConnectTimers::OnAutoConnectMessage(AutoConnectHost& host) {
    // Consumes nothing and marks nothing: a pass asked for from outside. Put off like
    // the other chances while a modal window of the dialog is open.
    if (SkipNextAutoConnect || suspended_ || AutoConnectRunning || !host.AutoConnectSetting()) return;
    if (!host.MayRunPass()) {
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

void AutoConnectTimers::Suspend(AutoConnectHost& host) {
    suspended_ = true;
    DropDeferred(host);
    host.StopTimer(kStartTimer);
    host.StopTimer(kPeriodicTimer);
}

void AutoConnectTimers::Resume(AutoConnectHost& host) {
    if (!suspended_) return;
    suspended_ = false;
    host.StartTimer(PeriodicPhase ? kPeriodicTimer : kStartTimer, kTickMs);
}
