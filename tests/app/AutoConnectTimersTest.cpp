// Timers 1 and 2 on a clock of the test's own: each step jumps to the next timer that is
// due, as Windows would deliver WM_TIMER, so 80 s of start phase take no time. Then the
// dialog's side: what keeps a pass from running now.
#include "app/AutoConnectTimers.h"
#include "app/GuiThreadState.h"
#include "app/res/resource.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/framework/RecordingTrayApi.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

class ClockHost : public AutoConnectHost {
public:
    // Running timers: id -> {period, next due time}.
    struct Timer {
        UINT period;
        ULONGLONG due;
    };
    std::map<UINT_PTR, Timer> timers;
    ULONGLONG now = 0;

    bool idle = true;
    bool mayRunPass = true;
    bool firstSearchDone = true;
    bool autoConnect = true;
    bool adapterShown = true;
    bool unitKnown = true;
    // What each pass answers, in turn; the last one repeats.
    std::vector<int> passResults = {2};

    std::vector<ULONGLONG> passes;
    std::vector<ULONGLONG> checks;
    std::vector<ULONGLONG> searches;

    void StartTimer(UINT_PTR id, UINT ms) override { timers[id] = {ms, now + ms}; }
    void StopTimer(UINT_PTR id) override { timers.erase(id); }
    bool IsIdle() const override { return idle; }
    bool MayRunPass() const override { return mayRunPass; }
    bool FirstSearchDone() const override { return firstSearchDone; }
    bool AutoConnectSetting() const override { return autoConnect; }
    bool IsAdapterShown() const override { return adapterShown; }
    bool UnitKnown() const override { return unitKnown; }
    int AutoConnect() override {
        passes.push_back(now);
        const size_t i = std::min(passes.size(), passResults.size()) - 1;
        return passResults[i];
    }
    void IssueCheck() override { checks.push_back(now); }
    void IssueSearch() override { searches.push_back(now); }

    // Delivers the due timers in time order until `until` (ms).
    void RunUntil(AutoConnectTimers& rules, ULONGLONG until) {
        for (;;) {
            UINT_PTR next = 0;
            ULONGLONG due = ~0ull;
            for (const auto& [id, timer] : timers) {
                if (timer.due < due) {
                    due = timer.due;
                    next = id;
                }
            }
            if (next == 0 || due > until) break;
            now = due;
            timers[next].due = now + timers[next].period;
            rules.OnTimer(*this, next);
        }
        now = until;
    }
    bool Running(UINT_PTR id) const { return timers.count(id) != 0; }
};

constexpr UINT_PTR kStart = AutoConnectTimers::kStartTimer;
constexpr UINT_PTR kPeriodic = AutoConnectTimers::kPeriodicTimer;

// Timer 1's first pass finds nothing more to connect: the periodic phase from 4 s on,
// with that pass not counted. False when the phase did not begin.
bool StartInPeriodicPhase(ClockHost& host, AutoConnectTimers& rules) {
    host.passResults = {3};
    rules.Start(host);
    host.RunUntil(rules, 4000);
    host.passes.clear();
    return rules.PeriodicPhase;
}

std::vector<ULONGLONG> Every4sFrom(ULONGLONG first, ULONGLONG last) {
    std::vector<ULONGLONG> times;
    for (ULONGLONG t = first; t <= last; t += 4000) times.push_back(t);
    return times;
}

TEST(AutoConnectTimersTest, StartPhaseEndsAfter80sOrWhenAPassFindsNothingMore) {
    struct Case {
        const char* name;
        std::vector<int> passResults;
        bool autoConnect;
        // Passes run, and when timer 2 took over.
        size_t passes;
        ULONGLONG periodicFrom;
    };
    const Case cases[] = {
        // Every pass connected its last row: twenty passes, the 21st tick (84 s, the first
        // past 80 s) switches.
        {"keeps connecting", {2}, true, 20, 84000},
        {"nothing to connect (empty list)", {3}, true, 1, 4000},
        {"last row not connectable", {2, 2, 1}, true, 3, 12000},
        {"automatic connection off", {2}, false, 0, 84000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockHost host;
        host.passResults = c.passResults;
        host.autoConnect = c.autoConnect;
        AutoConnectTimers rules;
        rules.Start(host);
        host.RunUntil(rules, c.periodicFrom - 1);
        EXPECT_TRUE(host.Running(kStart));
        EXPECT_FALSE(rules.PeriodicPhase);
        host.RunUntil(rules, c.periodicFrom);
        EXPECT_FALSE(host.Running(kStart));
        EXPECT_TRUE(host.Running(kPeriodic));
        EXPECT_TRUE(rules.PeriodicPhase);
        EXPECT_EQ(host.passes.size(), c.passes);
        // Nothing restarts timer 1.
        host.RunUntil(rules, 200000);
        EXPECT_FALSE(host.Running(kStart));
    }
}

TEST(AutoConnectTimersTest, StartTickPassesWhileTheWorldIsNotReady) {
    ClockHost host;
    AutoConnectTimers rules;
    rules.Start(host);
    host.firstSearchDone = false;
    host.RunUntil(rules, 8000);
    EXPECT_TRUE(host.passes.empty());
    EXPECT_FALSE(rules.PassDeferred()) << "nothing to put off before the first search";
    host.firstSearchDone = true;
    host.RunUntil(rules, 12000);
    EXPECT_EQ(host.passes, std::vector<ULONGLONG>{12000});
}

// The user disconnects a device from a box that stood open while a chance was put off;
// the disconnect's progress window follows. The pass put off before is dropped, the
// skip goes to the first chance that could really run a pass (not to a tick of the
// pass put off, nor to a chance put off behind the progress window), and the chances
// after it pass as usual.
TEST(AutoConnectTimersTest, UserDisconnectSkipsTheFirstChanceThatCouldRunAPass) {
    const auto box = [](ClockHost& h, bool open) { h.mayRunPass = !open; };
    const auto progress = [](ClockHost& h, bool open) { h.mayRunPass = h.idle = !open; };
    // In the periodic phase: a check's update put off at 5 s behind the box, the
    // disconnect from it at 6 s, its progress window open until 9 s.
    const auto updatePutOffThenDisconnect = [&](ClockHost& h, AutoConnectTimers& r) {
        h.RunUntil(r, 5000);
        box(h, true);
        r.OnListChanged(h);
        h.RunUntil(r, 6000);
        r.OnUserDisconnect();
        progress(h, true);
    };
    struct Case {
        const char* name;
        // Each pass's result; 3 ends the start phase at the first pass (4 s).
        int passResult;
        std::function<void(ClockHost&, AutoConnectTimers&)> script;
        std::vector<ULONGLONG> passes;
    };
    const Case cases[] = {
        {"list update put off, the disconnect's update inside its progress window", 3,
         [&](ClockHost& h, AutoConnectTimers& r) {
             updatePutOffThenDisconnect(h, r);
             h.RunUntil(r, 8000);
             r.OnListChanged(h);
             h.RunUntil(r, 9000);
             progress(h, false);
             h.RunUntil(r, 12000);
             r.OnListChanged(h);  // a later change
         },
         {4000, 12000}},
        {"list update put off, the disconnect's update after its progress window", 3,
         [&](ClockHost& h, AutoConnectTimers& r) {
             updatePutOffThenDisconnect(h, r);
             h.RunUntil(r, 9000);
             progress(h, false);
             h.RunUntil(r, 10000);
             r.OnListChanged(h);
             h.RunUntil(r, 12000);
             r.OnListChanged(h);
         },
         {4000, 12000}},
        {"start tick put off, a tick behind the progress window", 2,
         [&](ClockHost& h, AutoConnectTimers& r) {
             h.RunUntil(r, 5000);
             box(h, true);
             h.RunUntil(r, 9000);
             r.OnUserDisconnect();
             progress(h, true);
             h.RunUntil(r, 13000);
             progress(h, false);
             h.RunUntil(r, 20000);
         },
         {4000, 16000, 20000}},
        {"disconnect before the first search", 2,
         [&](ClockHost& h, AutoConnectTimers& r) {
             h.firstSearchDone = false;
             r.OnUserDisconnect();
             h.RunUntil(r, 9000);
             h.firstSearchDone = true;
             h.RunUntil(r, 16000);
         },
         {16000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockHost host;
        host.passResults = {c.passResult};
        AutoConnectTimers rules;
        rules.Start(host);
        c.script(host, rules);
        EXPECT_EQ(host.passes, c.passes);
        EXPECT_FALSE(rules.SkipNextAutoConnect);
        EXPECT_FALSE(rules.PassDeferred());
        EXPECT_FALSE(host.Running(AutoConnectTimers::kDeferredPassTimer));
    }
}

// A chance that finds the dialog not free waits for it: each case's window or busy
// worker ends at 10 s, between two ticks, and the pass comes at the deferred timer's
// next tick, once, not at the next change of the list.
TEST(AutoConnectTimersTest, PassPutOffWhileTheDialogIsNotFreeRunsOnceWhenItIs) {
    struct Case {
        const char* name;
        bool ClockHost::*flag;
        bool periodic;
    };
    const Case cases[] = {
        {"list update, modal window open", &ClockHost::mayRunPass, true},
        {"list update, worker busy", &ClockHost::idle, true},
        {"start tick, modal window open", &ClockHost::mayRunPass, false},
        {"start tick, worker busy", &ClockHost::idle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockHost host;
        AutoConnectTimers rules;
        host.passResults = {c.periodic ? 3 : 1};
        rules.Start(host);
        if (c.periodic) {
            host.RunUntil(rules, 4000);
            ASSERT_TRUE(rules.PeriodicPhase);
            host.passes.clear();
        }
        host.*c.flag = false;
        host.RunUntil(rules, 6000);
        if (c.periodic) {
            // Two updates while it is open: still one pass.
            rules.OnListChanged(host);
            rules.OnListChanged(host);
        }
        host.RunUntil(rules, 9999);
        EXPECT_TRUE(host.passes.empty()) << "no pass while the dialog is not free";
        EXPECT_TRUE(rules.PassDeferred());
        host.*c.flag = true;
        host.RunUntil(rules, 10000 + AutoConnectTimers::kDeferredPollMs);
        ASSERT_EQ(host.passes.size(), 1u);
        EXPECT_LT(host.passes[0], 12000u) << "before timer 1's next tick";
        EXPECT_FALSE(rules.PassDeferred());
        EXPECT_FALSE(host.Running(AutoConnectTimers::kDeferredPassTimer));
        // A start pass that found nothing more ends the start phase as a tick's would.
        EXPECT_TRUE(rules.PeriodicPhase);
        host.RunUntil(rules, 40000);
        EXPECT_EQ(host.passes.size(), 1u);
    }
}

TEST(AutoConnectTimersTest, PassPutOffIsDroppedByTheRulesOfAnyPass) {
    struct Case {
        const char* name;
        void (*meanwhile)(ClockHost&, AutoConnectTimers&);
    };
    const Case cases[] = {
        {"user disconnect", [](ClockHost&, AutoConnectTimers& r) { r.OnUserDisconnect(); }},
        {"automatic connection turned off", [](ClockHost& h, AutoConnectTimers&) { h.autoConnect = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockHost host;
        AutoConnectTimers rules;
        ASSERT_TRUE(StartInPeriodicPhase(host, rules));
        host.mayRunPass = false;
        rules.OnListChanged(host);
        ASSERT_TRUE(rules.PassDeferred());
        c.meanwhile(host, rules);
        host.mayRunPass = true;
        host.RunUntil(rules, 30000);
        EXPECT_TRUE(host.passes.empty());
        EXPECT_FALSE(rules.PassDeferred());
        EXPECT_FALSE(host.Running(AutoConnectTimers::kDeferredPassTimer));
    }
}

// Tray Quit over the open About box closes the box, then the user cancels the exit's
// confirmation: a device freed meanwhile is connected once, although no check will
// report it again. A pass put off before the exit, or a chance that came while it was
// under way, waits for the exit to be cancelled and then runs once.
TEST(AutoConnectTimersTest, PassPutOffOutlivesACancelledExit) {
    struct Case {
        const char* name;
        void (*before)(ClockHost&, AutoConnectTimers&);
        void (*during)(ClockHost&, AutoConnectTimers&);
    };
    const auto nothing = [](ClockHost&, AutoConnectTimers&) {};
    const Case cases[] = {
        {"list update put off before", [](ClockHost& h, AutoConnectTimers& r) { r.OnListChanged(h); }, nothing},
        {"list update during the exit", nothing, [](ClockHost& h, AutoConnectTimers& r) { r.OnListChanged(h); }},
        {"message during the exit", nothing, [](ClockHost& h, AutoConnectTimers& r) { r.OnAutoConnectMessage(h); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockHost host;
        AutoConnectTimers rules;
        ASSERT_TRUE(StartInPeriodicPhase(host, rules));
        host.mayRunPass = false;  // About
        c.before(host, rules);
        rules.Suspend(host);
        // The exit's confirmation stands in About's place.
        c.during(host, rules);
        host.RunUntil(rules, 20000);
        EXPECT_TRUE(host.passes.empty()) << "no pass while the exit is under way";
        EXPECT_TRUE(host.timers.empty());
        EXPECT_TRUE(rules.PassDeferred());

        host.mayRunPass = true;
        rules.Resume(host);
        host.RunUntil(rules, 20000 + AutoConnectTimers::kDeferredPollMs);
        EXPECT_EQ(host.passes.size(), 1u);
        EXPECT_FALSE(host.Running(AutoConnectTimers::kDeferredPassTimer));
        host.RunUntil(rules, 60000);
        EXPECT_EQ(host.passes.size(), 1u);
    }
}

TEST(AutoConnectTimersTest, ListUpdateDuringAPassIsNotPutOff) {
    // The pass's own connects report their list updates inside its progress dialogs; a
    // pass after it for each would try a device that fails to connect over and over.
    AutoConnectTimers rules;
    struct UpdatingHost : ClockHost {
        AutoConnectTimers* rules = nullptr;
        int AutoConnect() override {
            mayRunPass = false;
            rules->OnListChanged(*this);
            mayRunPass = true;
            return ClockHost::AutoConnect();
        }
    } host;
    host.rules = &rules;
    host.passResults = {3};
    rules.Start(host);
    host.RunUntil(rules, 4000);
    ASSERT_TRUE(rules.PeriodicPhase);
    rules.OnListChanged(host);
    host.RunUntil(rules, 20000);
    EXPECT_EQ(host.passes.size(), 2u);
    EXPECT_FALSE(rules.PassDeferred());
}

TEST(AutoConnectTimersTest, PeriodicTicksCheckOrSearchEverySecondTickWithoutUnits) {
    ClockHost host;
    host.passResults = {3};
    AutoConnectTimers rules;
    rules.Start(host);
    host.RunUntil(rules, 4000);
    ASSERT_TRUE(rules.PeriodicPhase);

    host.RunUntil(rules, 20000);
    EXPECT_EQ(host.checks, Every4sFrom(8000, 20000));
    EXPECT_TRUE(host.searches.empty());

    host.unitKnown = false;
    host.checks.clear();
    host.RunUntil(rules, 40000);
    // SearchToggle starts at 1: the first tick without units searches.
    EXPECT_EQ(host.searches, (std::vector<ULONGLONG>{24000, 32000, 40000}));
    EXPECT_TRUE(host.checks.empty());

    struct Pause {
        const char* name;
        bool ClockHost::*flag;
    };
    for (const Pause& p : {Pause{"busy", &ClockHost::idle}, Pause{"adapter not shown", &ClockHost::adapterShown},
                           Pause{"automatic connection off", &ClockHost::autoConnect}}) {
        SCOPED_TRACE(p.name);
        host.unitKnown = true;
        host.checks.clear();
        host.*p.flag = false;
        host.RunUntil(rules, host.now + 12000);
        EXPECT_TRUE(host.checks.empty());
        host.*p.flag = true;
    }
}

TEST(AutoConnectTimersTest, BalloonDelaysTheNextPeriodicTickBy20s) {
    ClockHost host;
    host.passResults = {3};
    AutoConnectTimers rules;
    rules.Start(host);
    host.RunUntil(rules, 10000);
    host.checks.clear();

    rules.OnLostBalloon(host);
    host.RunUntil(rules, 29999);
    EXPECT_TRUE(host.checks.empty());
    host.RunUntil(rules, 42000);
    // The late tick checks too, then the timer is back at 4 s.
    EXPECT_EQ(host.checks, (std::vector<ULONGLONG>{30000, 34000, 38000, 42000}));
    EXPECT_FALSE(rules.LostBalloonShown);
}

TEST(AutoConnectTimersTest, BalloonDuringTheStartPhaseStartsTimer2Too) {
    ClockHost host;
    AutoConnectTimers rules;
    rules.Start(host);
    host.RunUntil(rules, 5000);
    rules.OnLostBalloon(host);
    EXPECT_TRUE(host.Running(kStart));
    ASSERT_TRUE(host.Running(kPeriodic));
    host.RunUntil(rules, 25000);
    EXPECT_EQ(host.checks, std::vector<ULONGLONG>{25000});
    EXPECT_FALSE(rules.PeriodicPhase) << "the start phase goes on beside it";
}

TEST(AutoConnectTimersTest, ListUpdatesAndTheMessagePassOnlyWhenTheRulesAllow) {
    ClockHost host;
    AutoConnectTimers rules;
    rules.Start(host);
    rules.OnListChanged(host);
    EXPECT_TRUE(host.passes.empty()) << "the start phase's passes are timer 1's";
    rules.OnAutoConnectMessage(host);
    EXPECT_EQ(host.passes.size(), 1u) << "the message passes in any phase";

    host.passResults = {3};
    host.RunUntil(rules, 4000);
    ASSERT_TRUE(rules.PeriodicPhase);
    host.passes.clear();
    rules.OnListChanged(host);
    EXPECT_EQ(host.passes.size(), 1u);

    rules.OnUserDisconnect();
    rules.OnListChanged(host);
    EXPECT_EQ(host.passes.size(), 1u) << "the disconnect's skip is consumed by the update";
    rules.OnUserDisconnect();
    rules.OnAutoConnectMessage(host);
    EXPECT_EQ(host.passes.size(), 1u);
    EXPECT_TRUE(rules.SkipNextAutoConnect) << "the message does not consume it";

    rules.SkipNextAutoConnect = false;
    host.autoConnect = false;
    rules.OnListChanged(host);
    rules.OnAutoConnectMessage(host);
    EXPECT_EQ(host.passes.size(), 1u);
}

TEST(AutoConnectTimersTest, MessagePassPutOffWhileAModalWindowIsOpenRunsOnceWhenItCloses) {
    ClockHost host;
    AutoConnectTimers rules;
    host.passResults = {1};
    host.firstSearchDone = false;  // timer 1's ticks pass nothing of their own
    rules.Start(host);
    host.mayRunPass = false;
    rules.OnAutoConnectMessage(host);
    rules.OnAutoConnectMessage(host);
    host.RunUntil(rules, 3000);
    EXPECT_TRUE(host.passes.empty()) << "no pass while the window is open";
    EXPECT_TRUE(rules.PassDeferred());
    host.mayRunPass = true;
    host.RunUntil(rules, 3000 + AutoConnectTimers::kDeferredPollMs);
    ASSERT_EQ(host.passes.size(), 1u);
    EXPECT_FALSE(rules.PassDeferred());
    EXPECT_FALSE(host.Running(AutoConnectTimers::kDeferredPassTimer));
    EXPECT_FALSE(rules.PeriodicPhase) << "the message's pass does not end the start phase";

    // A user's disconnect meanwhile drops it and stays for the next chance.
    host.mayRunPass = false;
    rules.OnAutoConnectMessage(host);
    rules.OnUserDisconnect();
    host.mayRunPass = true;
    host.RunUntil(rules, 3900);
    EXPECT_EQ(host.passes.size(), 1u);
    EXPECT_FALSE(rules.PassDeferred());
    EXPECT_TRUE(rules.SkipNextAutoConnect);
    rules.SkipNextAutoConnect = false;

    // A start tick put off behind it makes the one pass a tick's.
    host.firstSearchDone = true;
    host.mayRunPass = false;
    rules.OnAutoConnectMessage(host);
    host.RunUntil(rules, 8000);
    host.mayRunPass = true;
    host.RunUntil(rules, 8000 + AutoConnectTimers::kDeferredPollMs);
    EXPECT_EQ(host.passes.size(), 2u);
    EXPECT_TRUE(rules.PeriodicPhase);
}

TEST(AutoConnectTimersTest, NoPassAndNoTimerOnceAnExitBegins) {
    for (bool periodic : {false, true}) {
        SCOPED_TRACE(periodic ? "periodic phase" : "start phase");
        ClockHost host;
        host.passResults = {periodic ? 3 : 2};
        AutoConnectTimers rules;
        rules.Start(host);
        host.RunUntil(rules, 4000);
        ASSERT_EQ(rules.PeriodicPhase, periodic);
        host.passes.clear();
        host.checks.clear();

        rules.Suspend(host);
        EXPECT_TRUE(host.timers.empty());
        // A tick already queued, a list update, the message, a balloon: nothing.
        rules.OnTimer(host, kStart);
        rules.OnTimer(host, kPeriodic);
        rules.OnTimer(host, AutoConnectTimers::kDeferredPassTimer);
        rules.OnListChanged(host);
        rules.OnAutoConnectMessage(host);
        rules.OnLostBalloon(host);
        host.RunUntil(rules, 100000);
        EXPECT_TRUE(host.passes.empty());
        EXPECT_TRUE(host.checks.empty());
        EXPECT_TRUE(host.timers.empty());

        // A cancelled exit: the phase's timer runs again (what became of the chances
        // that came meanwhile: PassPutOffOutlivesACancelledExit).
        rules.Resume(host);
        EXPECT_TRUE(host.Running(periodic ? kPeriodic : kStart));
        host.RunUntil(rules, 104000);
        if (periodic) {
            EXPECT_EQ(host.checks, std::vector<ULONGLONG>{104000});
        } else {
            ASSERT_FALSE(host.passes.empty());
            EXPECT_EQ(host.passes.back(), 104000u);
        }
    }
}

TEST(AutoConnectTimersTest, ExitDuringAPassLeavesTheTimersStopped) {
    AutoConnectTimers rules;
    // The pass's progress dialog runs a message loop, in which the user quits.
    struct ExitingHost : ClockHost {
        AutoConnectTimers* rules = nullptr;
        int AutoConnect() override {
            rules->Suspend(*this);
            return 1;
        }
    } exiting;
    exiting.rules = &rules;
    rules.Start(exiting);
    exiting.RunUntil(rules, 4000);
    EXPECT_TRUE(exiting.timers.empty()) << "a pass ending the start phase must not start timer 2 again";
}

// The exit ends a pass after the row it was connecting. The user cancels the exit: the
// rows after it get their pass then, once, although no check reports them again.
TEST(AutoConnectTimersTest, PassCutShortByAnExitRunsAgainOnceTheUserCancelsIt) {
    AutoConnectTimers rules;
    struct ExitingHost : ClockHost {
        AutoConnectTimers* rules = nullptr;
        bool quit = false;
        int AutoConnect() override {
            if (quit) {
                quit = false;
                rules->Suspend(*this);
            }
            return ClockHost::AutoConnect();
        }
    } host;
    host.rules = &rules;
    ASSERT_TRUE(StartInPeriodicPhase(host, rules));
    host.quit = true;
    rules.OnListChanged(host);
    ASSERT_EQ(host.passes.size(), 1u);
    host.RunUntil(rules, 10000);
    EXPECT_EQ(host.passes.size(), 1u) << "no pass while the exit is under way";
    rules.Resume(host);
    host.RunUntil(rules, 10000 + AutoConnectTimers::kDeferredPollMs);
    EXPECT_EQ(host.passes.size(), 2u);
    host.RunUntil(rules, 40000);
    EXPECT_EQ(host.passes.size(), 2u);
}

// Loops of Windows' own dispatch timers 1 and 7 like the dialog's own: a pass there would
// open its progress window under the user's menu or drag.
class FakeGuiThreadApi : public GuiThreadApi {
public:
    DWORD flags = 0;
    std::vector<DWORD> threadsAsked;
    DWORD Flags(DWORD threadId) override {
        threadsAsked.push_back(threadId);
        return flags;
    }
};
using ScopedGuiThreadApi = base::ScopedSeam<GuiThreadApi, &SetGuiThreadApi>;

class ModalStateDlg : public TestableDlg {
public:
    using CTandrelDlg::NothingModalOpen;
};

TEST(AutoConnectTimersTest, MenusAndTheMoveSizeLoopCountAsAWindowOpen) {
    constexpr wchar_t kSettingsKey[] = L"Software\\Corvell\\app_tests_autoconnect";
    UseMadeUpPc();
    UseTestSettings(kSettingsKey);
    RecordingTrayApi tray;
    ScopedTrayApi trayGuard{tray};
    FakeGuiThreadApi gui;
    ScopedGuiThreadApi guiGuard{gui};
    ModalStateDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_TANDREL_DIALOG, nullptr));
    struct Case {
        const char* name;
        DWORD flags;
        bool free;
    };
    const Case cases[] = {
        {"nothing", 0, true},
        {"caret blinking", GUI_CARETBLINKING, true},
        {"window moved or sized", GUI_INMOVESIZE, false},
        {"context menu", GUI_INMENUMODE | GUI_POPUPMENUMODE, false},
        {"system menu", GUI_INMENUMODE | GUI_SYSTEMMENUMODE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gui.flags = c.flags;
        EXPECT_EQ(dialog.NothingModalOpen(), c.free);
    }
    ASSERT_FALSE(gui.threadsAsked.empty());
    for (DWORD thread : gui.threadsAsked) EXPECT_EQ(thread, ::GetCurrentThreadId());
    ::DestroyWindow(dialog.Handle());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
}

}  // namespace
