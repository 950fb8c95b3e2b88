// Windows ending the session while the main dialog is busy: WM_ENDSESSION is sent, so
// it may arrive inside one of the window's waits or while one of its windows is open.
// The dialog with its worker against the Kovrel stand-in on the made-up PC.
#include "app/AppMessages.h"
#include "app/res/resource.h"
#include "base/DebugOut.h"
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

// Polls `done` from a thread that handles no messages; false after `ms`.
bool WaitWithoutMessages(const std::function<bool()>& done, DWORD ms = 20000) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    while (!done()) {
        if (::GetTickCount64() >= end) return false;
        ::Sleep(5);
    }
    return true;
}

class SessionEndTest : public WorkerDialogTest {
protected:
    SessionEndTest() : WorkerDialogTest(L"app-session-end", kSettingsKey) {}
    // What the registry held when the session ended.
    AppSettings stored;

    void SetUp() override { SetUpWith(PrinterWorld()); }

    // Opens the dialog and connects the printer as the user would.
    void OpenWithPrinterConnected() {
        ASSERT_TRUE(dialog.Create(IDD_TANDREL_DIALOG, nullptr));
        ::KillTimer(dialog.Handle(), AutoConnectTimers::kStartTimer);
        ASSERT_TRUE(PumpUntil([&] {
            return dialog.DeviceList.IsEnabled() && dialog.DeviceList.ItemCount() == 2 &&
                   dialog.Worker->PendingCommand.load() == 0;
        }));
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

}  // namespace
