// The main dialog's ways out: the caption's close button, the tray menu's Quit, the
// system menu's Exit, and Windows ending the session.
//
// Every request of the user's may arrive while a modal window of the dialog is open:
// the exit's own confirmation or progress dialog, a user's confirmation, the property,
// About or settings window, the tray menu. The first request marks the exit and stops
// both timers at once, so nothing connects from then on; later ones are ignored. The
// exit itself runs from the dialog's own loop once the other windows are gone: it
// cancels them first, and waits for the progress dialog of a running command, which
// ends with its command.
//
// Windows' end of session: WM_QUERYENDSESSION saves and agrees at once, and the windows
// open stay as they are, for the session end may be called off; WM_ENDSESSION saves,
// disconnects and stops the worker, and then ends the program as a quiet exit, should
// the process live on. Neither shows a window.
#include "app/TandrelDlg.h"

#include "app/ConnectDialog.h"
#include "app/GuiThreadState.h"
#include "app/SessionEndReason.h"
#include "app/res/resource.h"
#include "base/DebugOut.h"
#include "core/adapters/AdapterList.h"
#include "core/settings/AppSettings.h"
#include "framework/Resources.h"

#include <optional>
#include <string_view>
#include <vector>

namespace {

bool IsOwnedBy(HWND window, HWND owner) {
    for (HWND up = ::GetWindow(window, GW_OWNER); up; up = ::GetWindow(up, GW_OWNER)) {
        if (up == owner) return true;
    }
    return false;
}

struct OwnedSearch {
    HWND owner;
    std::vector<HWND> found;
};

// Boxes, dialogs and property sheets are of the dialog class; a tool tip of the toolbar
// or a menu's window is owned as well, but is no modal window of ours.
bool IsDialogWindow(HWND window) {
    wchar_t className[8] = {};
    return ::GetClassNameW(window, className, 8) == 6 && std::wstring_view(className) == L"#32770";
}

BOOL CALLBACK CollectOwned(HWND window, LPARAM search) {
    auto* s = reinterpret_cast<OwnedSearch*>(search);
    if (::IsWindowVisible(window) && IsDialogWindow(window) && IsOwnedBy(window, s->owner)) s->found.push_back(window);
    return TRUE;
}

}  // namespace

void CTandrelDlg::OnClose() {
    if (AppSettings::GetInstance().isResident) {
        ShowAllowed = false;
        Show(SW_HIDE);
        return;
    }
    RequestExit();
}

void CTandrelDlg::OnTrayQuit() {
    // While Windows ends the session the exit shows nothing (ExitApplication).
    if (!ShutdownPending) ShowToUser();
    RequestExit();
}

void CTandrelDlg::RequestExit() {
    if (ExitBegun) return;
    ExitBegun = true;
    Timers.Suspend(*this);
    RunExitWhenFree();
}

void CTandrelDlg::RunExitWhenFree() {
    if (NothingModalOpen()) {
        KillTimer(kExitTimer);
        ExitApplication();
        return;
    }
    CloseOwnedWindows();
    SetTimer(kExitTimer, kExitRetryMs);
}

void CTandrelDlg::ExitApplication() {
    // While Windows ends the session nothing shows: the stop below disconnects every
    // device without the exit's question and progress window.
    if (!ShutdownPending) {
        if (IsVisible()) {
            BringToForeground();
        } else {
            ShowToUser();
        }
        if (DevicesToDisconnect()) {
            // Once Windows has ended the session the question no longer decides: the
            // session end closes it, and the exit goes on (OnEndSession).
            if (ShowBox(IDS_CONFIRM_EXIT, {}, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK && !SessionEnded) {
                ExitBegun = false;
                // Windows may have begun ending the session while the box was open: no
                // automatic connection then, until it is called off (OnEndSession).
                if (!ShutdownPending) Timers.Resume(*this);
                return;
            }
            if (!ShutdownPending && Worker->HandOver(CMD_DISCONNECT_ALL, PHASE_EXIT_DISCONNECT)) RunProgress({}, true);
        }
    }
    base::DebugOut(L"Terminate!\n");
    StopWorker();
    SaveSettingsOnce();
    End(1);
}

void CTandrelDlg::SaveSettingsOnce() {
    if (SettingsSaved) return;
    AppSettings::GetInstance().Save();
    SettingsSaved = true;
}

void CTandrelDlg::StopWorker() {
    // Every road that ends the program comes here: whatever is still connected (a
    // disconnect-all refused or failed, a connect that ended after the look at the
    // list) is disconnected before the worker ends.
    if (Worker) Worker->StopAfterHandedOver(INFINITE, CCommandThread::LastWork::kDisconnectAll);
}

// Windows waits for this answer, and may end a program that takes more than a few
// seconds over it (or the user ends it from the screen that lists the programs holding
// the session end up): so the settings are saved first, and nothing here shows a window
// or waits for the worker. The devices are disconnected at WM_ENDSESSION, where Windows
// gives a program room to finish. An exit of the user's under way goes on as it was;
// its question, if it is open, stays open.
bool CTandrelDlg::OnQueryEndSession() {
    ShutdownPending = true;
    // No automatic pass opens a progress window during the session end.
    Timers.Suspend(*this);
    // Not SaveSettingsOnce: the session end may be called off, and this is not the last
    // save then.
    AppSettings::GetInstance().Save();
    return true;
}

// Windows may end the process as soon as this returns: every device is disconnected
// and the worker has ended by then.
//
// This is a sent message: it may arrive inside a wait of this thread's (for DataLock,
// or the exit's own hand-over), where no command may be handed over, so the stop itself
// disconnects. What the user changed since WM_QUERYENDSESSION (a choice made in a
// window left open) is saved here, before the stop. The stop may take long (slow
// disconnects, a box of the easy-connection switch waiting for the user), and Windows
// may end the process while it runs; the stop changes no setting. Meanwhile Windows
// shows the user why the program holds the session end up.
//
// The process may also live on: the user may cancel the shutdown on Windows' screen
// while this runs, and the restart manager, which closes programs for an update, asks
// each to end itself at this message. Without its worker the program could do nothing
// any more, so it then ends as a quiet exit: the windows still open are closed, an exit
// whose question is open goes on, and nothing is asked or shown.
void CTandrelDlg::OnEndSession(bool ending) {
    if (!ending) {
        // Called off (another program refused): the program runs on as before the query,
        // so the mark goes again; kept, it would stop automatic connection and keep the
        // user's exit from asking for the rest of the run.
        ShutdownPending = false;
        if (!ExitBegun) Timers.Resume(*this);
        return;
    }
    ShutdownPending = true;
    Timers.Suspend(*this);
    SaveSettingsOnce();
    if (Worker) {
        std::optional<SessionEndReason> reason;
        if (DevicesToDisconnect()) reason.emplace(hwnd_, framework::LoadResourceString(IDS_PHASE_EXIT_DISCONNECT));
        base::DebugOut(L"Terminate!\n");
        StopWorker();
    }
    SessionEnded = true;
    if (ExitBegun) {
        // Its question, if open, closes and no longer stops it.
        CloseOwnedWindows();
    } else {
        RequestExit();
    }
}

bool CTandrelDlg::DevicesToDisconnect() const {
    // A connect still under way marks its device only when it ends, after this look at
    // the list: its progress window was left early with Esc. The disconnect-all waits
    // behind it and takes that device too, shown in the exit's progress window.
    return Worker &&
           (Worker->PendingCommand.load() == CMD_CONNECT || AnyDeviceConnected(CAdapterList::GetInstance()));
}

bool CTandrelDlg::MayStartModal() const { return !Worker || !Worker->IsNested(); }

bool CTandrelDlg::NothingModalOpen() const {
    // The device list's context menu, the system menu and the window's move/size loop
    // run loops that ModalDepth does not count.
    return ModalDepth == 0 && !InMenuOrMoveSizeLoop() && MayStartModal() && OwnedWindows().empty();
}

std::vector<HWND> CTandrelDlg::OwnedWindows() const {
    OwnedSearch search{hwnd_, {}};
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void CTandrelDlg::CloseOwnedWindows() const {
    // The tray menu's loop, should it run.
    ::EndMenu();
    for (HWND window : OwnedWindows()) {
        if (Progress && window == Progress->Handle()) continue;
        // A message box, a dialog or a property sheet: each takes it as its Cancel.
        ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    }
}
