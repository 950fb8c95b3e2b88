// The progress window against a worker object whose phase the test writes, as the
// worker would: the text of each phase, the end at phase 0, the Cancel button of a wait
// for Windows, and the exit's window that Enter and Esc do not end.
#include "app/ConnectDialog.h"

#include "app/res/resource.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr WORD kPhaseText = 0xFFFF;
constexpr ULONGLONG kBoundMs = 20000;

class ConnectDialogTest : public testing::Test {
protected:
    // Never started: the window only reads ThreadPhase and sets OsDetectEvent.
    CCommandThread worker;

    // Runs `dialog` modally; `tick` is called every 10 ms inside its loop with the
    // window (null until it exists) and returns true once it has nothing more to do.
    // A window still open after the bound is ended with -2 and fails the test.
    INT_PTR RunScript(CConnectDialog& dialog, const std::function<bool(HWND)>& tick) {
        const ULONGLONG end = ::GetTickCount64() + kBoundMs;
        bool done = false;
        ThreadTicker ticker([&] {
            HWND window = dialog.Handle();
            if (!done) done = tick(window);
            if (window && ::GetTickCount64() > end) {
                ADD_FAILURE() << "the progress window did not end";
                ::EndDialog(window, -2);
            }
        });
        return dialog.Run(nullptr);
    }
    std::wstring Text(HWND window) const { return ChildStaticText(window, kPhaseText); }
};

TEST_F(ConnectDialogTest, EachPhaseOpensWithItsText) {
    struct Case {
        int phase;
        std::wstring text;
    };
    const Case cases[] = {
        {PHASE_CONNECTING, L"Connectiong to...\rUSB Flash Memory"},
        {PHASE_WAIT_ARRIVAL, L"Disconnectiong...\rUSB Flash Memory"},
        {PHASE_DISCONNECTING, L"Disconnectiong...\rUSB Flash Memory"},
        {PHASE_SEARCHING, L"Disconnectiong...\rUSB Flash Memory"},
        {PHASE_EXIT_DISCONNECT, L"Disconnecting for exit"},
        {PHASE_DISCONNECT_CONNECTED, L"Disconnecting the connected device"},
        {PHASE_EASYCONNECT_APPLY, L"Running easy-connection setting"},
        {PHASE_EASYCONNECT_CANCEL, L"Canceling easy-connection setting"},
        {42, L"Disconnectiong...\rUSB Flash Memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        worker.ThreadPhase = c.phase;
        CConnectDialog dialog(&worker, "USB Flash Memory");
        std::wstring seen;
        const INT_PTR result = RunScript(dialog, [&](HWND window) {
            if (!window) return false;
            seen = Text(window);
            worker.ThreadPhase = PHASE_NONE;
            return true;
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(seen, c.text);
    }
}

TEST_F(ConnectDialogTest, TextFollowsThePhaseUntilItEnds) {
    // The phases of a mass-storage connect, then of an easy-connection switch, as one
    // walk: the waiting texts name the device, the rest keep or replace the text.
    struct Step {
        int phase;
        std::wstring text;
    };
    const std::vector<Step> steps = {
        {PHASE_WAIT_ARRIVAL, L"Waiting for the OS to detect...\rDisk"},
        {PHASE_CONNECTING, L"Waiting for the OS to detect...\rDisk"},
        {PHASE_WAIT_REMOVAL, L"Waiting for the OS to detect disconnection...\rDisk"},
        {PHASE_SEARCHING, L"Searching again for the USB device"},
        {PHASE_DISCONNECTING, L"Searching again for the USB device"},
        {PHASE_EASYCONNECT_APPLY, L"Running easy-connection setting"},
        {PHASE_DISCONNECT_CONNECTED, L"Running easy-connection setting"},
        {PHASE_EASYCONNECT_CANCEL, L"Canceling easy-connection setting"},
        {PHASE_EXIT_DISCONNECT, L"Disconnecting for exit"},
    };
    worker.ThreadPhase = PHASE_CONNECTING;
    CConnectDialog dialog(&worker, "Disk");
    size_t next = 0;
    std::vector<std::wstring> seen;
    const INT_PTR result = RunScript(dialog, [&](HWND window) {
        if (!window) return false;
        // Each phase is held until the window has shown it.
        if (next > 0 && Text(window) != steps[next - 1].text) return false;
        if (next > 0) seen.push_back(Text(window));
        if (next == steps.size()) {
            worker.ThreadPhase = PHASE_NONE;
            return true;
        }
        worker.ThreadPhase = steps[next++].phase;
        return false;
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(seen.size(), steps.size());
}

TEST_F(ConnectDialogTest, CommandEndedBeforeTheWindowOpenedClosesItAtOnce) {
    worker.ThreadPhase = PHASE_NONE;
    CConnectDialog dialog(&worker, "Disk");
    bool everVisible = false;
    const INT_PTR result = RunScript(dialog, [&](HWND window) {
        everVisible = everVisible || (window && ::IsWindowVisible(window));
        return false;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(everVisible);
}

TEST_F(ConnectDialogTest, CancelShowsAfterTwoSecondsOfWaitingAndEndsTheWait) {
    worker.ThreadPhase = PHASE_DISCONNECTING;
    worker.OsDetectEvent.Reset();
    CConnectDialog dialog(&worker, "Disk");
    enum { Start, Waiting, Pressed, Done } stage = Start;
    ULONGLONG waitBegan = 0;
    ULONGLONG shownAfter = 0;
    bool hiddenAfterPress = false;
    RunScript(dialog, [&](HWND window) {
        if (!window) return false;
        HWND cancel = ::GetDlgItem(window, IDC_CONNECT_CANCEL_WAIT);
        switch (stage) {
        case Start:
            if (::IsWindowVisible(cancel)) ADD_FAILURE() << "Cancel shown outside a wait";
            worker.ThreadPhase = PHASE_WAIT_REMOVAL;
            waitBegan = ::GetTickCount64();
            stage = Waiting;
            return false;
        case Waiting:
            if (!::IsWindowVisible(cancel)) return false;
            shownAfter = ::GetTickCount64() - waitBegan;
            ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_CONNECT_CANCEL_WAIT, BN_CLICKED),
                           reinterpret_cast<LPARAM>(cancel));
            hiddenAfterPress = !::IsWindowVisible(cancel);
            stage = Pressed;
            return false;
        case Pressed:
            // The worker goes on as if Windows had reported the drive.
            if (!worker.OsDetectEvent.Wait(0)) ADD_FAILURE() << "Cancel did not end the wait";
            worker.ThreadPhase = PHASE_NONE;
            stage = Done;
            return true;
        case Done:
            return true;
        }
        return true;
    });
    EXPECT_EQ(stage, Done);
    // Twenty ticks of 100 ms; a loaded machine only makes it later.
    EXPECT_GE(shownAfter, 1500u);
    EXPECT_TRUE(hiddenAfterPress);
}

TEST_F(ConnectDialogTest, EnterAndEscEndAUsersWindowButNotTheExits) {
    for (bool forExit : {false, true}) {
        SCOPED_TRACE(forExit ? "exit" : "user's command");
        worker.ThreadPhase = forExit ? PHASE_EXIT_DISCONNECT : PHASE_CONNECTING;
        CConnectDialog dialog(&worker, "Disk", forExit);
        int ticksAfterKeys = 0;
        const INT_PTR result = RunScript(dialog, [&](HWND window) {
            if (!window) return false;
            if (ticksAfterKeys++ == 0) {
                ::SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
                if (forExit) {
                    ::SendMessageW(window, WM_COMMAND, IDOK, 0);
                    ::SendMessageW(window, WM_CLOSE, 0, 0);
                }
                return false;
            }
            // Still open several ticks later: only the worker's end closes it.
            if (ticksAfterKeys < 20) return false;
            worker.ThreadPhase = PHASE_NONE;
            return true;
        });
        EXPECT_EQ(result, forExit ? IDOK : IDCANCEL);
        EXPECT_EQ(ticksAfterKeys > 1, forExit) << "a user's window ends at the first key";
    }
}

TEST_F(ConnectDialogTest, WindowIsWhite) {
    worker.ThreadPhase = PHASE_CONNECTING;
    CConnectDialog dialog(&worker, "Disk");
    HBRUSH dialogBrush = nullptr;
    HBRUSH staticBrush = nullptr;
    RunScript(dialog, [&](HWND window) {
        if (!window) return false;
        base::WindowDc dc(window);
        const auto dcParam = reinterpret_cast<WPARAM>(dc.Get());
        dialogBrush = reinterpret_cast<HBRUSH>(
            ::SendMessageW(window, WM_CTLCOLORDLG, dcParam, reinterpret_cast<LPARAM>(window)));
        HWND control = ::GetDlgItem(window, IDC_CONNECT_CANCEL_WAIT);
        staticBrush = reinterpret_cast<HBRUSH>(
            ::SendMessageW(window, WM_CTLCOLORSTATIC, dcParam, reinterpret_cast<LPARAM>(control)));
        worker.ThreadPhase = PHASE_NONE;
        return true;
    });
    EXPECT_EQ(dialogBrush, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(staticBrush, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

}  // namespace
