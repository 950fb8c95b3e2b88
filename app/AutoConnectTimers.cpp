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
    }
}

bool AutoConnectTimers::MayPass(const AutoConnectHost& host) const {
    return !suspended_ && !AutoConnectRunning && host.AutoConnectSetting() && host.MayRunPass();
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
    if (!MayPass(host) || !host.FirstSearchDone()) return;
    AutoConnectRunning = true;
    const int result = host.AutoConnect();
    AutoConnectRunning = false;
    // An exit that began during the pass has stopped the timers already.
    if (result != kPassGoesOn && !suspended_) EnterPeriodicPhase(host);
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
    if (!MayPass(host)) return;
    AutoConnectRunning = true;
    host.AutoConnect();
    AutoConnectRunning = false;
}

void AutoConnectTimers::OnAutoConnectMessage(AutoConnectHost& host) {
    // Consumes nothing and marks nothing: a pass asked for from outside.
    if (SkipNextAutoConnect || !MayPass(host)) return;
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
    host.StopTimer(kStartTimer);
    host.StopTimer(kPeriodicTimer);
}

void AutoConnectTimers::Resume(AutoConnectHost& host) {
    if (!suspended_) return;
    suspended_ = false;
    host.StartTimer(PeriodicPhase ? kPeriodicTimer : kStartTimer, kTickMs);
}
