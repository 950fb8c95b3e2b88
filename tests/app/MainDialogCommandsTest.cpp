// The main dialog's commands and exit in-process: the dialog with its worker against the
// Kovrel stand-in on the made-up PC, its message boxes answered by the test (which may
// do, while a box is open, what a user or Windows could do meanwhile).
#include "app/AppMessages.h"
#include "app/DeviceRow.h"
#include "app/res/resource.h"
#include "base/DebugOut.h"
#include "base/Text.h"
#include "core/adapters/AdapterList.h"
#include "core/kovrel/KovrelLibrary.h"
#include "core/settings/AppSettings.h"
#include "core/settings/ProgramFile.h"
#include "framework/Window.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/app/WorkerDialogTest.h"
#include "tests/core/worker/WorkerTestSupport.h"
#include "tests/framework/RecordingTrayApi.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using worker_test::WorldSetup;

constexpr wchar_t kSettingsKey[] = L"Software\\Corvell\\app_tests_commands";
constexpr UINT kConfirmation = MB_OKCANCEL | MB_ICONEXCLAMATION;
constexpr UINT kRefusal = MB_OK | MB_ICONHAND;

// One unit with a printer, a keyboard that another user holds and a camera; a second
// unit without devices. Rows: Printer, Keyboard, Camera, no device.
WorldSetup StandardWorld() {
    WorldSetup world;
    world.units = {worker_test::MakeUnit(1, 3), worker_test::MakeUnit(2, 0)};
    auto& devices = world.units[0].interfaces;
    devices[0].product = "Printer";
    devices[0].interfaceClass = 7;
    devices[1].product = "Keyboard";
    devices[1].status = STATUS_USED_BY_OTHER;
    devices[2].product = "Camera";
    devices[2].interfaceClass = 0x0E;
    return world;
}

class MainDialogCommandsTest : public WorkerDialogTest {
protected:
    MainDialogCommandsTest() : WorkerDialogTest(L"app-commands", kSettingsKey) {}

    void SetUp() override { SetUpWith(StandardWorld()); }

    void OpenWithRows() {
        ASSERT_TRUE(OpenWithWorker(dialog, 4));
    }
    int RowOf(const std::wstring& name) const {
        for (int i = 0; i < dialog.DeviceList.ItemCount(); ++i) {
            if (dialog.DeviceList.ItemText(i) == name) return i;
        }
        return -1;
    }
    // Selects the row and double-clicks it, as the list tells its parent.
    void DoubleClick(const std::wstring& name) {
        const int row = RowOf(name);
        ASSERT_GE(row, 0) << base::WideToUtf8(name);
        dialog.DeviceList.SetItemState(-1, 0, LVIS_SELECTED);
        dialog.DeviceList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        NMHDR header{dialog.DeviceList.Handle(), IDC_MAIN_DEVICE_LIST, static_cast<UINT>(NM_DBLCLK)};
        dialog.Send(WM_NOTIFY, IDC_MAIN_DEVICE_LIST, reinterpret_cast<LPARAM>(&header));
    }
    int StatusOf(const std::wstring& name) {
        ChosenDevice device;
        return CopyChosenDevice(CAdapterList::GetInstance(), RowOf(name), device) ? device.status : -1;
    }
    size_t TerminateLines() {
        std::lock_guard guard(linesLock);
        return static_cast<size_t>(std::count(debugLines.begin(), debugLines.end(), L"Terminate!\n"));
    }
    std::vector<NOTIFYICONDATAW> Balloons() const {
        std::vector<NOTIFYICONDATAW> balloons;
        for (const auto& call : tray.calls) {
            if (call.message == NIM_MODIFY && (call.data.uFlags & NIF_INFO)) balloons.push_back(call.data);
        }
        return balloons;
    }
};

TEST_F(MainDialogCommandsTest, DoubleClickConnectsAndDisconnectsAndKeepsTheNonAutoConnectList) {
    AppSettings& settings = AppSettings::GetInstance();
    settings.nonAutoConnectDeviceName = {L"Printer", L"Scanner", L"Printer"};
    OpenWithRows();

    DoubleClick(L"Printer");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Do you want to connect\rPrinter?");
    EXPECT_EQ(boxes.shown[0].caption, GetApplicationTitle());
    EXPECT_EQ(boxes.shown[0].type, kConfirmation);
    EXPECT_EQ(boxes.shown[0].owner, dialog.Handle());
    // The progress dialog has closed: the command is done.
    EXPECT_EQ(Count(world.CallLog(), "ConnectDevice 192.168.10.21 K1-0 -> 1"), 1u);
    EXPECT_EQ(StatusOf(L"Printer"), STATUS_YOU_ARE_USING);
    EXPECT_EQ(settings.nonAutoConnectDeviceName, std::vector<std::wstring>{L"Scanner"}) << "every entry of it goes";
    EXPECT_EQ(settings.GetProfile().OpenSection(L"Config").GetInt(L"nonAutoConnectDeviceNumber", 99), 1u) << "saved";

    DoubleClick(L"Printer");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, L"Printer\ris currently connected. Do you want to disconnect?");
    EXPECT_EQ(boxes.shown[1].type, kConfirmation);
    EXPECT_EQ(Count(world.CallLog(), "DisconnectDevice 192.168.10.21 K1-0 -> 1"), 1u);
    EXPECT_EQ(StatusOf(L"Printer"), STATUS_ABLE_TO_CONNECT);
    EXPECT_EQ(settings.nonAutoConnectDeviceName, (std::vector<std::wstring>{L"Scanner", L"Printer"}));
    EXPECT_TRUE(dialog.Timers.SkipNextAutoConnect) << "not connected again at the next chance";

    // Cancel: nothing changes.
    boxes.answer = [](const RecordingMessageBoxApi::Box&) { return IDCANCEL; };
    DoubleClick(L"Camera");
    EXPECT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(Count(world.CallLog(), "ConnectDevice"), 1u);
}

TEST_F(MainDialogCommandsTest, NothingIsHandedOverWhileAProgressDialogRuns) {
    OpenWithRows();
    // The command ends; before the progress dialog's next tick sees phase 0, a search
    // comes (the toolbar, a timer, a lost device). A search leaves the phase at 5, so
    // handed over now it would keep the dialog open for good.
    bool searched = false;
    bool stuck = false;
    const ULONGLONG bound = ::GetTickCount64() + 10000;
    ThreadTicker ticker([&] {
        if (!searched && dialog.Worker->PendingCommand.load() == 0 && dialog.Worker->ThreadPhase.load() == PHASE_NONE) {
            searched = true;
            dialog.Send(WM_COMMAND, ID_SEARCH_AGAIN, 0);
            dialog.Send(WM_AUTO_CONNECT);
        }
        if (::GetTickCount64() > bound) {
            stuck = true;
            HWND progress = nullptr;
            for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
                if (::GetWindow(w, GW_OWNER) == dialog.Handle()) progress = w;
            }
            if (progress) ::EndDialog(progress, IDCANCEL);
        }
    });
    DoubleClick(L"Printer");
    EXPECT_TRUE(searched);
    EXPECT_FALSE(stuck) << "the progress dialog never closed";
    EXPECT_EQ(dialog.Worker->PendingCommand.load(), 0) << "nothing was handed over meanwhile";
}

TEST_F(MainDialogCommandsTest, RefusalsShowTheirBoxAndHandNothingOver) {
    OpenWithRows();
    DoubleClick(L"Keyboard");
    DoubleClick(L"No USB device is connected");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, L"Keyboard\ris currently used by other user. Cannot connect.");
    EXPECT_EQ(boxes.shown[0].type, kRefusal);
    EXPECT_EQ(boxes.shown[1].text, L"Cannot connect due to no USB device");
    EXPECT_EQ(boxes.shown[1].type, kRefusal);
    EXPECT_EQ(Count(world.CallLog(), "ConnectDevice"), 0u);
}

// The worker searches while the box about the camera (row 2) is open: the command goes
// to the camera wherever its row is now, and only while it is still free.
TEST_F(MainDialogCommandsTest, ConfirmationActsOnTheDeviceItAskedAboutWhereverItsRowIs) {
    struct Case {
        const char* name;
        // What changes in the world while the box is open.
        void (*change)(WorldSetup&);
        size_t cameraConnects;
    };
    const Case cases[] = {
        // The camera moves up a row, and row 2 shows the unit without devices.
        {"the device before it is unplugged",
         [](WorldSetup& w) { w.units[0].interfaces.erase(w.units[0].interfaces.begin()); }, 1},
        {"another user takes it", [](WorldSetup& w) { w.units[0].interfaces[2].status = STATUS_USED_BY_OTHER; }, 0},
        {"it is unplugged", [](WorldSetup& w) { w.units[0].interfaces.pop_back(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.Write(StandardWorld());
        TestableDlg local;
        ASSERT_TRUE(OpenWithWorker(local, 4));
        world.ClearCallLog();
        boxes.answer = [&](const RecordingMessageBoxApi::Box&) {
            WorldSetup changed = StandardWorld();
            c.change(changed);
            world.Write(changed);
            // The worker searches while the box is open.
            local.Worker->HandOver(CMD_SEARCH, PHASE_SEARCHING);
            PumpUntil([&] {
                ChosenDevice row2;
                return CopyChosenDevice(CAdapterList::GetInstance(), 2, row2) &&
                       (row2.productName != L"Camera" || row2.status != STATUS_ABLE_TO_CONNECT) &&
                       local.Worker->PendingCommand.load() == 0;
            });
            return IDOK;
        };
        local.DeviceList.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        NMHDR header{local.DeviceList.Handle(), IDC_MAIN_DEVICE_LIST, static_cast<UINT>(NM_DBLCLK)};
        local.Send(WM_NOTIFY, IDC_MAIN_DEVICE_LIST, reinterpret_cast<LPARAM>(&header));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, L"Do you want to connect\rCamera?");
        const std::vector<std::string> log = world.CallLog();
        EXPECT_EQ(Count(log, "ConnectDevice"), c.cameraConnects);
        EXPECT_EQ(Count(log, "ConnectDevice 192.168.10.21 K1-2 -> 1"), c.cameraConnects);
        EXPECT_EQ(local.Worker->PendingCommand.load(), 0);
        ::DestroyWindow(local.Handle());
        ClearModel();
        boxes.shown.clear();
    }
}

// Between a merge of the worker's and the list update that follows it, the items still
// stand for the rows as they were, while each row is drawn from the list as it is: the
// user clicks the row that shows the camera. Every command then acts on the camera, and
// on nothing once it has gone.
TEST_F(MainDialogCommandsTest, CommandsActOnTheDeviceTheClickedRowShowedAfterTheRowsMoved) {
    OpenWithRows();
    // The worker's search takes the printer away; its update waits in the queue.
    const auto searchWithoutUpdate = [&](const WorldSetup& next) {
        world.Write(next);
        ASSERT_TRUE(dialog.Worker->HandOver(CMD_SEARCH, PHASE_SEARCHING));
        ASSERT_TRUE(WaitWithoutMessages([&] { return dialog.Worker->PendingCommand.load() == 0; }));
    };
    WorldSetup noPrinter = StandardWorld();
    noPrinter.units[0].interfaces.erase(noPrinter.units[0].interfaces.begin());
    searchWithoutUpdate(noPrinter);
    ChosenDevice shown;
    ASSERT_TRUE(CopyChosenDevice(CAdapterList::GetInstance(), 1, shown));
    ASSERT_EQ(shown.productName, L"Camera") << "row 1 as it is drawn now";
    ASSERT_EQ(dialog.DeviceList.ItemText(1), L"Keyboard") << "the item as it was filled";
    dialog.DeviceList.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(PumpUntil([&] { return dialog.DeviceList.ItemCount() == 3; })) << "no list update";

    EXPECT_EQ(dialog.DeviceList.ItemText(dialog.DeviceList.FirstSelected()), L"Camera");
    EXPECT_TRUE(dialog.ToolBar.IsButtonEnabled(ID_SHOW_PROPERTY));
    // The device name a property window shows, closed at once; empty when none opens.
    const auto propertyWindowOf = [&](const std::function<void()>& open) {
        std::wstring name;
        ThreadTicker ticker([&] {
            for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
                if (::GetWindow(w, GW_OWNER) != dialog.Handle() || !::IsWindowVisible(w)) continue;
                name = framework::Window::TextOf(::GetDlgItem(w, IDC_PROP_DEVICE_NAME));
                ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
            }
        });
        open();
        return name;
    };
    const auto propertyButton = [&] { dialog.Send(WM_COMMAND, ID_SHOW_PROPERTY, 0); };
    const auto listsProperty = [&] { dialog.DeviceList.Send(WM_COMMAND, ID_LIST_PROPERTY, 0); };
    const auto doubleClick = [&] {
        NMHDR header{dialog.DeviceList.Handle(), IDC_MAIN_DEVICE_LIST, static_cast<UINT>(NM_DBLCLK)};
        dialog.Send(WM_NOTIFY, IDC_MAIN_DEVICE_LIST, reinterpret_cast<LPARAM>(&header));
    };
    EXPECT_EQ(propertyWindowOf(propertyButton), L"Camera");
    EXPECT_EQ(propertyWindowOf(listsProperty), L"Camera");
    boxes.answer = [](const RecordingMessageBoxApi::Box&) { return IDCANCEL; };
    doubleClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Do you want to connect\rCamera?");

    // The camera goes too: nothing is chosen any more, and nothing opens.
    WorldSetup neither = noPrinter;
    neither.units[0].interfaces.pop_back();
    searchWithoutUpdate(neither);
    EXPECT_EQ(propertyWindowOf(propertyButton), L"") << "before the update";
    EXPECT_EQ(propertyWindowOf(listsProperty), L"") << "before the update";
    ASSERT_TRUE(PumpUntil([&] { return dialog.DeviceList.ItemCount() == 2; })) << "no list update";
    EXPECT_EQ(dialog.DeviceList.FirstSelected(), -1);
    EXPECT_FALSE(dialog.ToolBar.IsButtonEnabled(ID_SHOW_PROPERTY));
    EXPECT_EQ(propertyWindowOf(propertyButton), L"");
    EXPECT_EQ(propertyWindowOf(listsProperty), L"");
    doubleClick();
    EXPECT_EQ(boxes.shown.size(), 1u) << "asked about a device that has gone";
}

TEST_F(MainDialogCommandsTest, ExitAsksOnceAndNothingConnectsOnceItBegan) {
    AppSettings& settings = AppSettings::GetInstance();
    settings.isResident = 0;
    OpenWithRows();
    DoubleClick(L"Printer");
    ASSERT_EQ(StatusOf(L"Printer"), STATUS_YOU_ARE_USING);
    // The camera is free and automatic connection is on: any pass would connect it.
    settings.isAutoConnectSetting = 1;
    dialog.Timers.PeriodicPhase = true;
    const size_t boxesBefore = boxes.shown.size();
    base::UniqueHandle worker = dialog.WorkerThreadCopy();

    boxes.answer = [&](const RecordingMessageBoxApi::Box& box) {
        if (box.text.rfind(L"There is a USB device connected.", 0) != 0) return IDCANCEL;
        // The question's window as it stands on the screen: an exit that began again
        // would close it as one more window in its way, and so cancel itself.
        HWND question = ::CreateWindowExW(0, L"#32770", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, dialog.Handle(),
                                          nullptr, nullptr, nullptr);
        // Every other way out and every chance of automatic connection, while the
        // confirmation is open.
        dialog.Send(WM_COMMAND, ID_TRAY_QUIT, 0);
        dialog.Send(WM_SYSCOMMAND, IDM_EXIT, 0);
        dialog.Send(WM_CLOSE);
        dialog.Send(WM_AUTO_CONNECT);
        dialog.Send(WM_THREAD_UPDATE, 1, 0);
        dialog.Send(WM_TIMER, AutoConnectTimers::kStartTimer, 0);
        dialog.Send(WM_TIMER, AutoConnectTimers::kPeriodicTimer, 0);
        MSG closing{};
        EXPECT_FALSE(::PeekMessageW(&closing, question, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            << "a later request closed the exit's own question";
        ::DestroyWindow(question);
        return IDOK;
    };
    dialog.Send(WM_COMMAND, ID_TRAY_QUIT, 0);

    EXPECT_FALSE(::IsWindow(dialog.Handle()));
    ASSERT_EQ(boxes.shown.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.shown.back().text,
              L"There is a USB device connected. All of the device will be disconnected.\rDo you want to exit?");
    EXPECT_EQ(boxes.shown.back().type, kConfirmation);
    EXPECT_EQ(TerminateLines(), 1u);
    EXPECT_EQ(::WaitForSingleObject(worker.Get(), 0), WAIT_OBJECT_0);
    const std::vector<std::string> log = world.CallLog();
    EXPECT_EQ(Count(log, "ConnectDevice"), 1u) << "only the user's connect of the printer";
    EXPECT_EQ(Count(log, "DisconnectDevice 192.168.10.21 K1-0 -> 1"), 1u);
}

TEST_F(MainDialogCommandsTest, CancelledExitRunsOnAndConnectsAgain) {
    AppSettings& settings = AppSettings::GetInstance();
    OpenWithRows();
    DoubleClick(L"Printer");
    settings.isAutoConnectSetting = 1;
    boxes.answer = [](const RecordingMessageBoxApi::Box&) { return IDCANCEL; };
    dialog.Send(WM_SYSCOMMAND, IDM_EXIT, 0);
    ASSERT_TRUE(::IsWindow(dialog.Handle()));
    EXPECT_FALSE(dialog.ExitBegun);
    EXPECT_EQ(Count(world.CallLog(), "DisconnectDevice"), 0u);

    dialog.Send(WM_AUTO_CONNECT);
    EXPECT_EQ(Count(world.CallLog(), "ConnectDevice 192.168.10.21 K1-2 -> 1"), 1u) << "the camera, by the pass";
    EXPECT_EQ(StatusOf(L"Camera"), STATUS_YOU_ARE_USING);
}

TEST_F(MainDialogCommandsTest, QuitClosesAnOpenWindowFirst) {
    OpenWithRows();
    bool quitSent = false;
    HWND about = nullptr;
    {
        ThreadTicker ticker([&] {
            if (quitSent) return;
            for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
                if (::GetWindow(w, GW_OWNER) == dialog.Handle() && ::IsWindowVisible(w)) about = w;
            }
            if (!about) return;
            quitSent = true;
            ::PostMessageW(dialog.Handle(), WM_COMMAND, ID_TRAY_QUIT, 0);
        });
        dialog.Send(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    }
    EXPECT_TRUE(quitSent);
    EXPECT_FALSE(::IsWindow(about)) << "the About box was cancelled by the exit";
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(dialog.Handle()); })) << "the exit ran once it was closed";
    EXPECT_EQ(TerminateLines(), 1u);
}

// Windows ends the session while the About box is open: the devices go and the worker
// ends at once; the window stands until the box has gone, and then the program ends.
TEST_F(MainDialogCommandsTest, SessionEndDisconnectsStopsTheWorkerAndEndsTheProgram) {
    OpenWithRows();
    DoubleClick(L"Printer");
    base::UniqueHandle worker = dialog.WorkerThreadCopy();
    const HWND window = dialog.Handle();
    bool inside = false;
    {
        ThreadTicker ticker([&] {
            if (inside) return;
            for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
                if (::GetWindow(w, GW_OWNER) != window || !::IsWindowVisible(w)) continue;
                inside = true;
                dialog.Send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
                EXPECT_EQ(::WaitForSingleObject(worker.Get(), 0), WAIT_OBJECT_0);
                EXPECT_EQ(Count(world.CallLog(), "DisconnectDevice 192.168.10.21 K1-0 -> 1"), 1u);
                EXPECT_EQ(TerminateLines(), 1u);
                // The worker is gone: a search is refused, and the window stays usable.
                dialog.Send(WM_COMMAND, ID_SEARCH_AGAIN, 0);
                EXPECT_TRUE(dialog.DeviceList.IsEnabled());
                EXPECT_TRUE(dialog.ToolBar.IsButtonEnabled(ID_SEARCH_AGAIN));
                return;
            }
        });
        dialog.Send(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    }
    ASSERT_TRUE(inside);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(window); }, 5000));
    EXPECT_EQ(TerminateLines(), 2u) << "the session end's and the quiet exit's";
    EXPECT_EQ(Count(world.CallLog(), "DisconnectDevice"), 1u);
}

// A connect still under way when the program goes marks its device only after the
// exit has looked at the list: the device must be disconnected all the same.
TEST_F(MainDialogCommandsTest, ConnectUnderWayWhenTheProgramGoesIsDisconnectedToo) {
    struct Case {
        const char* name;
        // Leaves while the printer's connect runs.
        void (*leave)(TestableDlg& dialog, HWND progress);
        // The exit's disconnect-all waits for the connect; the stop at the end of a
        // session ends it unstarted when the worker has not begun it yet.
        bool connectRuns;
    };
    const Case cases[] = {
        // Esc ends a user's progress window early; the tray's Quit follows.
        {"quit after the progress window was left",
         [](TestableDlg& dialog, HWND progress) {
             ::SendMessageW(progress, WM_COMMAND, IDCANCEL, 0);
             ::PostMessageW(dialog.Handle(), WM_COMMAND, ID_TRAY_QUIT, 0);
         },
         true},
        {"Windows ends the session",
         [](TestableDlg& dialog, HWND) { dialog.Send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldSetup slow = StandardWorld();
        slow.connectDelayMs = 300;
        world.Write(slow);
        TestableDlg local;
        ASSERT_TRUE(OpenWithWorker(local, 4));
        world.ClearCallLog();
        base::UniqueHandle worker = local.WorkerThreadCopy();
        bool left = false;
        {
            ThreadTicker ticker([&] {
                if (left || local.Worker->PendingCommand.load() != CMD_CONNECT) return;
                for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
                    if (::GetWindow(w, GW_OWNER) == local.Handle() && ::IsWindowVisible(w)) {
                        left = true;
                        c.leave(local, w);
                        return;
                    }
                }
            });
            // Row 0: the printer.
            local.DeviceList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
            NMHDR header{local.DeviceList.Handle(), IDC_MAIN_DEVICE_LIST, static_cast<UINT>(NM_DBLCLK)};
            local.Send(WM_NOTIFY, IDC_MAIN_DEVICE_LIST, reinterpret_cast<LPARAM>(&header));
        }
        ASSERT_TRUE(left);
        EXPECT_TRUE(PumpUntil([&] { return ::WaitForSingleObject(worker.Get(), 0) == WAIT_OBJECT_0; }));
        const std::vector<std::string> log = world.CallLog();
        const size_t connects = Count(log, "ConnectDevice 192.168.10.21 K1-0 -> 1");
        if (c.connectRuns) {
            EXPECT_EQ(connects, 1u);
        }
        EXPECT_LE(connects, 1u);
        EXPECT_EQ(Count(log, "DisconnectDevice 192.168.10.21 K1-0 -> 1"), connects) << "left connected";
        if (::IsWindow(local.Handle())) ::DestroyWindow(local.Handle());
        ClearModel();
    }
}

// The periodic checks pause from a switch until the list update shows an adapter again;
// a switch the user cancels at its question hands nothing over, so no such update comes
// (a merge of the adapters reports only an address or profile that moved), and the
// checks must go on as before.
TEST_F(MainDialogCommandsTest, SwitchCancelledAtItsQuestionLeavesThePeriodicChecksRunning) {
    AppSettings& settings = AppSettings::GetInstance();
    OpenWithRows();
    DoubleClick(L"Printer");
    settings.isAutoConnectSetting = 1;
    ASSERT_TRUE(dialog.AdapterShown);
    const auto checks = [&] {
        std::lock_guard guard(linesLock);
        return std::count(debugLines.begin(), debugLines.end(), L"Search Start1\n");
    };
    boxes.answer = [](const RecordingMessageBoxApi::Box&) { return IDCANCEL; };
    for (const UINT button : {ID_EASYCONNECT_APPLY, ID_EASYCONNECT_CANCEL}) {
        SCOPED_TRACE(button);
        const size_t boxesBefore = boxes.shown.size();
        dialog.Send(WM_COMMAND, button);
        ASSERT_EQ(boxes.shown.size(), boxesBefore + 1) << "the switch asked nothing";
        const auto before = checks();
        dialog.Send(WM_TIMER, AutoConnectTimers::kPeriodicTimer);
        // Until the check has ended too: the next switch acts only while the worker is idle.
        EXPECT_TRUE(PumpUntil([&] { return checks() > before && dialog.Worker->PendingCommand.load() == 0; }, 5000))
            << "the periodic check paused";
    }
    EXPECT_EQ(Count(world.CallLog(), "DisconnectDevice"), 0u);
}

TEST_F(MainDialogCommandsTest, NoAutomaticPassWhileTheListsMenuIsOpen) {
    AppSettings& settings = AppSettings::GetInstance();
    OpenWithRows();
    settings.isAutoConnectSetting = 1;
    bool menuSeen = false;
    size_t connectsInMenu = 0;
    {
        ThreadTicker ticker([&] {
            if (menuSeen) return;
            GUITHREADINFO gui{sizeof(gui)};
            if (!::GetGUIThreadInfo(::GetCurrentThreadId(), &gui) || !(gui.flags & GUI_INMENUMODE)) return;
            menuSeen = true;
            // Timer 1's tick while the user looks at the menu: the printer is free.
            dialog.Send(WM_TIMER, AutoConnectTimers::kStartTimer, 0);
            connectsInMenu = Count(world.CallLog(), "ConnectDevice");
            ::EndMenu();
        });
        RECT row{};
        ListView_GetItemRect(dialog.DeviceList.Handle(), 0, &row, LVIR_BOUNDS);
        POINT at{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
        ::ClientToScreen(dialog.DeviceList.Handle(), &at);
        dialog.DeviceList.Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog.DeviceList.Handle()),
                               MAKELPARAM(at.x, at.y));
    }
    ASSERT_TRUE(menuSeen);
    EXPECT_EQ(connectsInMenu, 0u) << "a progress dialog opened over the menu";
    // Once the menu has closed, the next tick connects.
    dialog.Send(WM_TIMER, AutoConnectTimers::kStartTimer, 0);
    EXPECT_EQ(Count(world.CallLog(), "ConnectDevice 192.168.10.21 K1-0 -> 1"), 1u);
}

// Requests queued before the box opened reach the dialog through the box's loop: a
// double-click on another row, the list's property request, About and the settings
// sheet from the system menu, and the easy-connection switch.
TEST_F(MainDialogCommandsTest, RequestsQueuedBehindAnOpenBoxOpenNoSecondWindow) {
    OpenWithRows();
    // Every dialog-class window the main dialog comes to own, counted as it is created
    // (the progress window of a switch with nothing to do may be gone before a look
    // at the screen would find it), and closed once it shows.
    const CreatedWindowCounter created(dialog.Handle());
    ASSERT_TRUE(created.Installed());
    ThreadTicker closer([&] {
        for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
            if (::GetWindow(w, GW_OWNER) == dialog.Handle() && ::IsWindowVisible(w)) {
                ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
            }
        }
    });
    const auto requests = [&] {
        DoubleClick(L"Keyboard");
        dialog.Send(WM_SHOW_DEVICE_PROPERTY, static_cast<WPARAM>(RowOf(L"Printer")));
        dialog.Send(WM_SYSCOMMAND, IDM_ABOUTBOX);
        dialog.Send(WM_SYSCOMMAND, IDM_SETTING);
        // Its progress window: no easy-connection network is set, so it ends at once.
        dialog.Send(WM_COMMAND, ID_EASYCONNECT_APPLY);
    };
    bool inBox = false;
    boxes.answer = [&](const RecordingMessageBoxApi::Box&) {
        if (!inBox) {
            inBox = true;
            requests();
            inBox = false;
        }
        return IDCANCEL;
    };
    DoubleClick(L"Printer");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Do you want to connect\rPrinter?");
    EXPECT_EQ(created.Count(), 0u);
    // Once the box has gone, the same requests are answered.
    boxes.answer = [](const RecordingMessageBoxApi::Box&) { return IDOK; };
    requests();
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(created.Count(), 4u);
}

TEST_F(MainDialogCommandsTest, LostDevicesGiveOneBalloonPerChangeOfState) {
    OpenWithRows();
    DoubleClick(L"Printer");
    DoubleClick(L"Camera");
    ASSERT_EQ(StatusOf(L"Camera"), STATUS_YOU_ARE_USING);

    // The printer's unit drops its connection.
    WorldSetup lost = StandardWorld();
    lost.units[0].interfaces[0].loseConnection = true;
    world.Write(lost);
    ASSERT_TRUE(PumpUntil([&] { return !Balloons().empty(); }));
    // The search after it ends before the next change, which a second search would
    // sweep away.
    ASSERT_TRUE(PumpUntil([&] { return dialog.Worker->PendingCommand.load() == 0; }));
    const NOTIFYICONDATAW info = Balloons()[0];
    EXPECT_STREQ(info.szInfoTitle, L"\"Printer\" is disconnected.");
    EXPECT_STREQ(info.szInfo, L"Need to re-connect when start using again.");
    EXPECT_EQ(info.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
    EXPECT_EQ(info.hWnd, dialog.Handle());
    EXPECT_TRUE(dialog.Timers.LostBalloonShown);

    // The whole unit stops answering: the camera reports a network error on every poll.
    WorldSetup gone = StandardWorld();
    gone.units.erase(gone.units.begin());
    world.Write(gone);
    world.ClearCallLog();
    ASSERT_TRUE(PumpUntil([&] { return Balloons().size() >= 2; }));
    ASSERT_TRUE(PumpUntil([&] { return Count(world.CallLog(), "GetDeviceStatus 192.168.10.21 K1-2 -> 4") >= 10; }));
    PumpUntil([] { return false; }, 100);
    ASSERT_EQ(Balloons().size(), 2u) << "one balloon, not one a poll";
    const NOTIFYICONDATAW error = Balloons()[1];
    EXPECT_STREQ(error.szInfoTitle, L"\"Camera\" is disconnected.");
    EXPECT_STREQ(error.szInfo, L"Network commucation may be unstable. \rChanging the network channel may make it stable.");
    EXPECT_EQ(error.dwInfoFlags, static_cast<DWORD>(NIIF_ERROR));
}

}  // namespace
