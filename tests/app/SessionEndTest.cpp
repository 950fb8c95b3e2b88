// Windows ending the session while the main dialog is busy: WM_ENDSESSION is sent, so
// it may arrive inside one of the window's waits or while one of its windows is open.
// The dialog with its worker against the Kovrel stand-in on the made-up PC.
#include "app/AppMessages.h"
#include "app/SessionEndReason.h"
#include "app/res/resource.h"
#include "base/DebugOut.h"
#include "base/Seam.h"
#include "core/kovrel/KovrelLibrary.h"
#include "core/settings/AppSettings.h"
#include "core/settings/RegistryProfile.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/app/WorkerDialogTest.h"
#include "tests/core/worker/WorkerTestSupport.h"
#include "tests/framework/RecordingTrayApi.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using worker_test::WorldSetup;

constexpr wchar_t kSettingsKey[] = L"Software\\Corvell\\app_tests_session_end";
constexpr char kPrinterDisconnected[] = "DisconnectDevice 192.168.10.21 K1-0 -> 1";

// One unit with a printer and a camera. Rows: Printer, Camera.
WorldSetup PrinterWorld() {
    WorldSetup world;
    world.units = {worker_test::MakeUnit(1, 2)};
    auto& devices = world.units[0].interfaces;
    devices[0].product = "Printer";
    devices[0].interfaceClass = 7;
    devices[1].product = "Camera";
    devices[1].interfaceClass = 0x0E;
    return world;
}

class SessionEndTest : public WorkerDialogTest {
protected:
    SessionEndTest() : WorkerDialogTest(L"app-session-end", kSettingsKey) {}
    // What the registry held when the session ended.
    AppSettings stored;

    void SetUp() override { SetUpWith(PrinterWorld()); }

    // Opens the dialog and connects the printer as the user would.
    void OpenWithPrinterConnected() {
        ASSERT_TRUE(OpenWithWorker(dialog, 2));
        dialog.DeviceList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        NMHDR header{dialog.DeviceList.Handle(), IDC_MAIN_DEVICE_LIST, static_cast<UINT>(NM_DBLCLK)};
        dialog.Send(WM_NOTIFY, IDC_MAIN_DEVICE_LIST, reinterpret_cast<LPARAM>(&header));
        ASSERT_EQ(Count(world.CallLog(), "ConnectDevice 192.168.10.21 K1-0 -> 1"), 1u);
        world.ClearCallLog();
    }
    size_t TerminateLines() {
        std::lock_guard guard(linesLock);
        return static_cast<size_t>(std::count(debugLines.begin(), debugLines.end(), L"Terminate!\n"));
    }
    // Changes settings in memory, then Windows ends the session; what the registry holds
    // right after WM_ENDSESSION is all that is kept, since Windows may end the process.
    void EndSessionWithUnsavedChanges() {
        AppSettings& settings = AppSettings::GetInstance();
        settings.isBroadcastEnable = 1;
        settings.nonAutoConnectDeviceName = {L"Scanner"};
        EXPECT_EQ(dialog.Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
        dialog.Send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        stored.SetProfile(RegistryProfile(HKEY_CURRENT_USER, kSettingsKey));
        stored.Load();
    }
    void ExpectChangesStoredAndPrinterDisconnected() {
        EXPECT_EQ(stored.isBroadcastEnable.load(), 1);
        EXPECT_EQ(stored.nonAutoConnectDeviceName, std::vector<std::wstring>{L"Scanner"});
        EXPECT_EQ(Count(world.CallLog(), kPrinterDisconnected), 1u) << "left connected";
    }
    // Windows' messages, sent from another thread as Windows sends them.
    std::thread SendEndSessionFromAnotherThread() {
        const HWND window = dialog.Handle();
        return std::thread([window] { ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF); });
    }
};

// The list update waits for DataLock, which the worker's poll holds across slow library
// calls; Windows' message is handled inside that wait, where no command may be handed
// over.
TEST_F(SessionEndTest, SessionEndInsideTheWaitForTheDataLockDisconnects) {
    OpenWithPrinterConnected();
    base::UniqueHandle worker = dialog.WorkerThreadCopy();
    std::atomic<bool> held{false};
    // The poll's part: holds the lock until the session end has begun.
    std::thread poll([&] {
        dialog.Worker->DataLock.Lock();
        held = true;
        WaitWithoutMessages([&] { return TerminateLines() > 0; });
        dialog.Worker->DataLock.Unlock();
    });
    ASSERT_TRUE(WaitWithoutMessages([&] { return held.load(); }));
    std::thread windows = SendEndSessionFromAnotherThread();
    dialog.Send(WM_THREAD_UPDATE, 1, 0);
    windows.join();
    poll.join();

    EXPECT_EQ(TerminateLines(), 1u);
    EXPECT_EQ(::WaitForSingleObject(worker.Get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(Count(world.CallLog(), kPrinterDisconnected), 1u) << "left connected";
}

// The exit's disconnect-all waits for the command slot while a command runs; Windows'
// message is handled inside that wait, and the worker's stop closes the slot for good.
TEST_F(SessionEndTest, SessionEndInsideTheExitsHandOverDisconnects) {
    OpenWithPrinterConnected();
    // As a command of the worker's would, while it runs.
    ASSERT_TRUE(dialog.Worker->CommandLock.Lock(20000));
    std::thread windows;
    boxes.answer = [&](const RecordingMessageBoxApi::Box&) {
        // The user agrees to the exit just as Windows ends the session.
        windows = SendEndSessionFromAnotherThread();
        return IDOK;
    };
    dialog.Send(WM_COMMAND, ID_TRAY_QUIT, 0);
    ASSERT_TRUE(windows.joinable()) << "the exit asked first";
    windows.join();
    dialog.Worker->CommandLock.Unlock();

    EXPECT_FALSE(::IsWindow(dialog.Handle())) << "the exit went on";
    EXPECT_EQ(TerminateLines(), 2u) << "the session end's and the exit's";
    EXPECT_EQ(Count(world.CallLog(), kPrinterDisconnected), 1u) << "left connected";
}

// The stop's disconnect is slow; Windows may end the process before it is over.
TEST_F(SessionEndTest, SessionEndSavesTheSettingsBeforeASlowStop) {
    OpenWithPrinterConnected();
    WorldSetup slow = PrinterWorld();
    slow.disconnectDelayMs = 3000;
    world.Write(slow);
    AppSettings& settings = AppSettings::GetInstance();
    settings.isBroadcastEnable = 1;
    settings.nonAutoConnectDeviceName = {L"Scanner"};
    std::atomic<bool> ended{false};
    std::thread windows([&, window = dialog.Handle()] {
        ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        ended = true;
    });
    // What the registry holds once the stop has begun.
    std::thread reader([&] {
        WaitWithoutMessages([&] { return TerminateLines() > 0; });
        stored.SetProfile(RegistryProfile(HKEY_CURRENT_USER, kSettingsKey));
        stored.Load();
    });
    EXPECT_TRUE(PumpUntil([&] { return ended.load(); }, 20000));
    windows.join();
    reader.join();
    ExpectChangesStoredAndPrinterDisconnected();
}

// Changes kept in memory since the last save survive a session end that comes while a
// window of the dialog is open, where the exit only waits for the window to go.
TEST_F(SessionEndTest, SessionEndWithTheAboutBoxOpenSavesTheSettings) {
    OpenWithPrinterConnected();
    bool inside = false;
    {
        ThreadTicker ticker([&] {
            if (inside) return;
            for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
                if (::GetWindow(w, GW_OWNER) == dialog.Handle() && ::IsWindowVisible(w)) {
                    inside = true;
                    EndSessionWithUnsavedChanges();
                    // The session end leaves it open; Windows would now end the process.
                    ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
                    return;
                }
            }
        });
        dialog.Send(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    }
    ASSERT_TRUE(inside);
    ExpectChangesStoredAndPrinterDisconnected();
}

TEST_F(SessionEndTest, SessionEndWithAConfirmationOpenSavesTheSettings) {
    OpenWithPrinterConnected();
    bool inside = false;
    boxes.answer = [&](const RecordingMessageBoxApi::Box&) {
        inside = true;
        EndSessionWithUnsavedChanges();
        return IDCANCEL;
    };
    // The camera's connect asks first.
    dialog.DeviceList.SetItemState(-1, 0, LVIS_SELECTED);
    dialog.DeviceList.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    NMHDR header{dialog.DeviceList.Handle(), IDC_MAIN_DEVICE_LIST, static_cast<UINT>(NM_DBLCLK)};
    dialog.Send(WM_NOTIFY, IDC_MAIN_DEVICE_LIST, reinterpret_cast<LPARAM>(&header));
    ASSERT_TRUE(inside);
    ExpectChangesStoredAndPrinterDisconnected();
}

// The user agrees to the printer's disconnect only after the session has ended: the
// stopped worker takes no command, and the list keeps no choice that was not acted on.
TEST_F(SessionEndTest, DisconnectAgreedAfterTheSessionEndedChangesNothing) {
    OpenWithPrinterConnected();
    boxes.answer = [&](const RecordingMessageBoxApi::Box&) {
        EndSessionWithUnsavedChanges();
        return IDOK;
    };
    dialog.DeviceList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    NMHDR header{dialog.DeviceList.Handle(), IDC_MAIN_DEVICE_LIST, static_cast<UINT>(NM_DBLCLK)};
    dialog.Send(WM_NOTIFY, IDC_MAIN_DEVICE_LIST, reinterpret_cast<LPARAM>(&header));
    ASSERT_EQ(boxes.shown.back().text, L"Printer\ris currently connected. Do you want to disconnect?");
    ExpectChangesStoredAndPrinterDisconnected();
    EXPECT_EQ(AppSettings::GetInstance().nonAutoConnectDeviceName, std::vector<std::wstring>{L"Scanner"});
}

// The user's choice goes to the list of devices not connected automatically when the
// command is handed over: Windows may end the session while its progress window is
// open, and what the registry holds when WM_ENDSESSION returns is all that is kept.
TEST_F(SessionEndTest, ChoiceMadeBeforeTheProgressWindowIsSavedByTheSessionEndInsideIt) {
    struct Case {
        const char* name;
        bool printerConnected;
        std::vector<std::wstring> before;
        std::vector<std::wstring> stored;
    };
    const Case cases[] = {
        {"connect", false, {L"Printer", L"Scanner", L"Printer"}, {L"Scanner"}},
        {"disconnect", true, {L"Scanner"}, {L"Scanner", L"Printer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldSetup slow = PrinterWorld();
        slow.connectDelayMs = 300;
        slow.disconnectDelayMs = 300;
        world.Write(slow);
        TestableDlg local;
        ASSERT_TRUE(OpenWithWorker(local, 2));
        const auto doubleClickPrinter = [&] {
            local.DeviceList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            NMHDR header{local.DeviceList.Handle(), IDC_MAIN_DEVICE_LIST, static_cast<UINT>(NM_DBLCLK)};
            local.Send(WM_NOTIFY, IDC_MAIN_DEVICE_LIST, reinterpret_cast<LPARAM>(&header));
        };
        if (c.printerConnected) doubleClickPrinter();
        AppSettings& settings = AppSettings::GetInstance();
        settings.nonAutoConnectDeviceName = c.before;
        settings.Save();

        AppSettings stored;
        bool ended = false;
        {
            ThreadTicker ticker([&] {
                const int command = local.Worker->PendingCommand.load();
                if (ended || (command != CMD_CONNECT && command != CMD_DISCONNECT)) return;
                for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
                    if (::GetWindow(w, GW_OWNER) != local.Handle() || !::IsWindowVisible(w)) continue;
                    ended = true;
                    EXPECT_EQ(local.Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
                    local.Send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
                    stored.SetProfile(RegistryProfile(HKEY_CURRENT_USER, kSettingsKey));
                    stored.Load();
                    return;
                }
            });
            doubleClickPrinter();
        }
        ASSERT_TRUE(ended) << "no progress window";
        EXPECT_EQ(stored.nonAutoConnectDeviceName, c.stored);
        ::DestroyWindow(local.Handle());
        ClearModel();
        world.ClearCallLog();
    }
}

// Windows waits for the answer to WM_QUERYENDSESSION and may end a program that takes
// long over it, or the user ends it from the screen that lists what holds the session
// end up: the answer comes at once, after the save, with no window shown and nothing
// waited for. The devices go at WM_ENDSESSION, with a reason Windows can show meanwhile.
TEST_F(SessionEndTest, QuerySavesAndAgreesAtOnceAndTheEndDisconnectsWithAReason) {
    class RecordingReasons : public SessionEndReasonApi {
    public:
        explicit RecordingReasons(worker_test::StandInWorld& world) : world_(world) {}
        struct Call {
            bool create;
            HWND window;
            std::wstring reason;
            // The printer's disconnect was in the call log then.
            bool disconnected;
        };
        std::vector<Call> calls;
        bool Create(HWND window, const std::wstring& reason) override {
            calls.push_back({true, window, reason, Disconnected()});
            return true;
        }
        bool Destroy(HWND window) override {
            calls.push_back({false, window, L"", Disconnected()});
            return true;
        }

    private:
        bool Disconnected() const { return Count(world_.CallLog(), kPrinterDisconnected) > 0; }
        worker_test::StandInWorld& world_;
    } reasons{world};
    base::ScopedSeam<SessionEndReasonApi, &SetSessionEndReasonApi> reasonGuard{reasons};
    // Kept in the tray: nothing may show it.
    AppSettings& settings = AppSettings::GetInstance();
    settings.isMinimizeOnBoot = 1;
    OpenWithPrinterConnected();
    ASSERT_FALSE(::IsWindowVisible(dialog.Handle()));
    base::UniqueHandle worker = dialog.WorkerThreadCopy();
    const CreatedWindowCounter created(dialog.Handle());
    ASSERT_TRUE(created.Installed());
    const size_t boxesBefore = boxes.shown.size();
    const auto readStored = [&] {
        auto stored = std::make_unique<AppSettings>();
        stored->SetProfile(RegistryProfile(HKEY_CURRENT_USER, kSettingsKey));
        stored->Load();
        return stored;
    };

    settings.isBroadcastEnable = 1;
    EXPECT_EQ(dialog.Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_EQ(readStored()->isBroadcastEnable.load(), 1) << "not saved first";
    EXPECT_EQ(::WaitForSingleObject(worker.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the answer waited";
    EXPECT_EQ(Count(world.CallLog(), "DisconnectDevice"), 0u);

    // Another program refuses: the session goes on, and so does the program. The next
    // session end saves what changed meanwhile.
    dialog.Send(WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    ASSERT_TRUE(::IsWindow(dialog.Handle()));
    settings.nonAutoConnectDeviceName = {L"Scanner"};
    EXPECT_EQ(dialog.Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_EQ(readStored()->nonAutoConnectDeviceName, std::vector<std::wstring>{L"Scanner"});

    const HWND window = dialog.Handle();
    dialog.Send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(::WaitForSingleObject(worker.Get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(Count(world.CallLog(), kPrinterDisconnected), 1u) << "left connected";
    ASSERT_EQ(reasons.calls.size(), 2u);
    EXPECT_TRUE(reasons.calls[0].create);
    EXPECT_EQ(reasons.calls[0].window, window);
    EXPECT_EQ(reasons.calls[0].reason, L"Disconnecting for exit");
    EXPECT_FALSE(reasons.calls[0].disconnected) << "given after the disconnect";
    EXPECT_FALSE(reasons.calls[1].create);
    EXPECT_EQ(reasons.calls[1].window, window);
    EXPECT_TRUE(reasons.calls[1].disconnected) << "taken back before the disconnect";

    // Then the program ended, showing nothing on its way.
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(created.Count(), 0u);
    EXPECT_EQ(boxes.shown.size(), boxesBefore);
}

// A session end called off leaves the program as it was: automatic connection goes on,
// and the user's exit asks before it disconnects.
TEST_F(SessionEndTest, SessionEndCalledOffLetsTheProgramRunOnAsBefore) {
    OpenWithPrinterConnected();
    AppSettings& settings = AppSettings::GetInstance();
    settings.isAutoConnectSetting = 1;
    EXPECT_EQ(dialog.Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    dialog.Send(WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);

    dialog.Send(WM_TIMER, AutoConnectTimers::kStartTimer, 0);
    EXPECT_EQ(Count(world.CallLog(), "ConnectDevice 192.168.10.21 K1-1 -> 1"), 1u) << "the camera, by the pass";
    boxes.answer = [](const RecordingMessageBoxApi::Box&) { return IDCANCEL; };
    const size_t before = boxes.shown.size();
    dialog.Send(WM_COMMAND, ID_TRAY_QUIT, 0);
    ASSERT_EQ(boxes.shown.size(), before + 1) << "the exit asked nothing";
    EXPECT_TRUE(::IsWindow(dialog.Handle()));
    EXPECT_EQ(Count(world.CallLog(), "DisconnectDevice"), 0u);
}

// Windows asks to end the session while an automatic pass connects the first of two
// free devices: the pass connects nothing more and opens no progress window while the
// session end stands. Called off, the rest of the pass runs.
TEST_F(SessionEndTest, AutomaticPassUnderWayWhenTheSessionEndIsAskedConnectsNoMore) {
    WorldSetup slow = PrinterWorld();
    slow.connectDelayMs = 300;
    world.Write(slow);
    AppSettings::GetInstance().isAutoConnectSetting = 1;
    ASSERT_TRUE(OpenWithWorker(dialog, 2));
    world.ClearCallLog();
    constexpr char kCameraConnected[] = "ConnectDevice 192.168.10.21 K1-1 -> 1";
    bool asked = false;
    {
        ThreadTicker ticker([&] {
            if (asked || dialog.Worker->PendingCommand.load() != CMD_CONNECT) return;
            for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
                if (::GetWindow(w, GW_OWNER) != dialog.Handle() || !::IsWindowVisible(w)) continue;
                asked = true;
                EXPECT_EQ(dialog.Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
                return;
            }
        });
        // Timer 1's tick: the pass of the start phase.
        dialog.Send(WM_TIMER, AutoConnectTimers::kStartTimer);
    }
    ASSERT_TRUE(asked) << "no progress window";
    EXPECT_EQ(Count(world.CallLog(), "ConnectDevice 192.168.10.21 K1-0 -> 1"), 1u) << "the printer, under way";
    EXPECT_EQ(Count(world.CallLog(), kCameraConnected), 0u) << "connected during the session end";

    dialog.Send(WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_TRUE(PumpUntil([&] { return Count(world.CallLog(), kCameraConnected) == 1; }));
}

// The process may live on past WM_ENDSESSION: the user cancels the shutdown on Windows'
// screen while the program disconnects, or the restart manager, which closes programs
// for an update, waits for it to end. With its worker stopped the program would run on
// doing nothing, and an exit the user cancelled would leave it so: it ends, quietly,
// whatever was open.
TEST_F(SessionEndTest, ProgramThatOutlivesTheSessionEndEndsQuietly) {
    struct Case {
        const char* name;
        // Sends Windows' two messages to the window in some state of its.
        void (*endSession)(TestableDlg& window, RecordingMessageBoxApi& boxes);
    };
    static const auto windowsEndsTheSession = [](TestableDlg& window) {
        EXPECT_EQ(window.Send(WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), TRUE);
        window.Send(WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
    };
    const Case cases[] = {
        {"nothing open", [](TestableDlg& window, RecordingMessageBoxApi&) { windowsEndsTheSession(window); }},
        // The box closes with the session end (answered Cancel here); the exit goes on.
        {"the exit's question open",
         [](TestableDlg& window, RecordingMessageBoxApi& boxes) {
             boxes.answer = [&window](const RecordingMessageBoxApi::Box&) {
                 windowsEndsTheSession(window);
                 return IDCANCEL;
             };
             window.Send(WM_COMMAND, ID_TRAY_QUIT, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestableDlg local;
        ASSERT_TRUE(OpenWithWorker(local, 2));
        local.DeviceList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        NMHDR header{local.DeviceList.Handle(), IDC_MAIN_DEVICE_LIST, static_cast<UINT>(NM_DBLCLK)};
        local.Send(WM_NOTIFY, IDC_MAIN_DEVICE_LIST, reinterpret_cast<LPARAM>(&header));
        ASSERT_EQ(Count(world.CallLog(), "ConnectDevice 192.168.10.21 K1-0 -> 1"), 1u);
        const size_t boxesBefore = boxes.shown.size();

        c.endSession(local, boxes);
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(local.Handle()); }, 5000)) << "runs on without its worker";
        EXPECT_EQ(Count(world.CallLog(), kPrinterDisconnected), 1u) << "left connected";
        EXPECT_LE(boxes.shown.size(), boxesBefore + 1) << "a box after the session end";
        boxes.answer = [](const RecordingMessageBoxApi::Box&) { return IDOK; };
        if (::IsWindow(local.Handle())) ::DestroyWindow(local.Handle());
        ClearModel();
        world.ClearCallLog();
    }
}

// The user's exit was asking when Windows began to end the session: the question stays
// as it was, and when the user agrees no progress window comes; the stop disconnects.
TEST_F(SessionEndTest, SessionEndDuringTheExitsQuestionShowsNothingMore) {
    OpenWithPrinterConnected();
    base::UniqueHandle worker = dialog.WorkerThreadCopy();
    const CreatedWindowCounter created(dialog.Handle());
    ASSERT_TRUE(created.Installed());
    const size_t boxesBefore = boxes.shown.size();
    boxes.answer = [&](const RecordingMessageBoxApi::Box&) {
        EXPECT_EQ(dialog.Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
        EXPECT_EQ(Count(world.CallLog(), "DisconnectDevice"), 0u) << "the query disconnected";
        return IDOK;
    };
    dialog.Send(WM_COMMAND, ID_TRAY_QUIT, 0);
    ASSERT_EQ(boxes.shown.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.shown.back().text,
              L"There is a USB device connected. All of the device will be disconnected.\rDo you want to exit?");
    EXPECT_EQ(created.Count(), 0u) << "a progress window during the session end";
    EXPECT_FALSE(::IsWindow(dialog.Handle())) << "the user's exit went on";
    EXPECT_EQ(::WaitForSingleObject(worker.Get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(Count(world.CallLog(), kPrinterDisconnected), 1u) << "left connected";
}

}  // namespace
