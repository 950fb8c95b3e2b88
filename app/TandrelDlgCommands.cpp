// The main dialog's commands: connecting and disconnecting by double-click, the
// easy-connection switches, search again, the property window, help, automatic
// connection and its timers, lost-device balloons, Windows' device notices and the
// messages of a second instance.
#include "app/TandrelDlg.h"

#include "app/ConnectDialog.h"
#include "app/DeviceProperty.h"
#include "app/HelpFile.h"
#include "app/res/resource.h"
#include "base/Format.h"
#include "base/Text.h"
#include "core/adapters/AdapterList.h"
#include "core/settings/AppSettings.h"
#include "core/settings/ProgramFile.h"
#include "framework/MessageBoxApi.h"
#include "framework/Resources.h"

#include <dbt.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr UINT kConfirmation = MB_OKCANCEL | MB_ICONEXCLAMATION;
constexpr UINT kRefusal = MB_OK | MB_ICONHAND;

}  // namespace

// ---- Double-click ----

// A request already queued when a box or window opened is dispatched by that window's
// loop: it opens nothing over it, one modal window at a time.
void CTandrelDlg::OnListDblClk() {
    if (!IsIdle() || ExitBegun || !NothingModalOpen()) return;
    ChosenDevice chosen;
    if (!FindListChoice(chosen)) return;
    if (chosen.noDevice) {
        ShowBox(IDS_NO_USB_DEVICE, {}, kRefusal);
        return;
    }
    switch (chosen.status) {
    case STATUS_ABLE_TO_CONNECT:
        ConnectChosen(chosen);
        break;
    case STATUS_YOU_ARE_USING:
        DisconnectChosen(chosen);
        break;
    case STATUS_USED_BY_OTHER:
        ShowBox(IDS_USED_BY_OTHER, chosen.displayName, kRefusal);
        break;
    default:
        break;
    }
}

// By the identity the list recorded when the user selected the row, not by the row
// index: the row the user clicked was drawn from the adapter list as it is, and the
// worker may have moved the rows since.
bool CTandrelDlg::FindListChoice(ChosenDevice& out) const {
    const std::optional<DeviceIdentity>& chosen = DeviceList.Chosen();
    return chosen && FindChosenDevice(CAdapterList::GetInstance(), *chosen, out);
}

// After the confirmation the rows may have moved (the worker searches while the box is
// open) and the exit may have begun: the command goes to the device the user was
// asked about, wherever its row is now, only while it still has the status it was asked
// about, and the names saved are the ones captured with the choice.
void CTandrelDlg::ConnectChosen(const ChosenDevice& chosen) {
    if (ShowBox(IDS_CONFIRM_CONNECT, chosen.displayName, kConfirmation) != IDOK) return;
    ChosenDevice now;
    if (!Worker || ExitBegun || !StillListedAsChosen(CAdapterList::GetInstance(), chosen, now)) return;
    if (!HandOverUserCommand(CMD_CONNECT, PHASE_CONNECTING, now)) return;
    LostBalloons.Forget(chosen.identity);
    RunProgress(chosen.displayName);
    AppSettings::GetInstance().Save();
}

void CTandrelDlg::DisconnectChosen(const ChosenDevice& chosen) {
    if (ShowBox(IDS_CONFIRM_DISCONNECT, chosen.displayName, kConfirmation) != IDOK) return;
    ChosenDevice now;
    if (!Worker || ExitBegun || !StillListedAsChosen(CAdapterList::GetInstance(), chosen, now)) return;
    if (!HandOverUserCommand(CMD_DISCONNECT, PHASE_DISCONNECTING, now)) return;
    // Not connected again by the next automatic chance.
    Timers.OnUserDisconnect();
    LostBalloons.Forget(chosen.identity);
    RunProgress(chosen.displayName);
    AppSettings::GetInstance().Save();
}

// The list changes before the hand-over, not once the progress window has closed: a
// save while the command runs (Windows ending the session inside the progress window,
// or inside the hand-over's wait for the command before) must keep the user's choice.
// A command that ran and failed keeps the change, as one that succeeded does; only a
// command never handed over changes nothing.
bool CTandrelDlg::HandOverUserCommand(int command, int phase, const ChosenDevice& device) {
    AppSettings& settings = AppSettings::GetInstance();
    const std::vector<std::wstring> before = settings.nonAutoConnectDeviceName;
    if (command == CMD_CONNECT) {
        settings.RemoveNonAutoConnect(device.productName);
    } else {
        // Once per disconnect, also when the name is there already.
        settings.nonAutoConnectDeviceName.push_back(device.productName);
    }
    if (Worker->HandOver(command, phase, device.row, &device.identity)) return true;
    settings.nonAutoConnectDeviceName = before;
    return false;
}

// ---- Toolbar ----

void CTandrelDlg::SwitchEasyConnection(bool apply) {
    if (!Worker || !IsIdle() || ExitBegun || !NothingModalOpen()) return;
    CAdapterList& list = CAdapterList::GetInstance();
    if (AnyDeviceConnected(list)) {
        if (ShowBox(IDS_CONFIRM_EASYCONNECT, {}, kConfirmation) != IDOK || ExitBegun) return;
    }
    // No unit sweep here: the worker sweeps after the switch, before its search. Here
    // it could fall between two merges of a search under way and drop the units that
    // search had just found.
    const int phase = AnyDeviceConnected(list) ? PHASE_DISCONNECT_CONNECTED
                      : apply                  ? PHASE_EASYCONNECT_APPLY
                                               : PHASE_EASYCONNECT_CANCEL;
    if (!Worker->HandOver(apply ? CMD_EASYCONNECT_APPLY : CMD_EASYCONNECT_CANCEL, phase)) return;
    // The periodic checks pause until the switch's own list update shows an adapter
    // again. Only once the switch is handed over: a switch cancelled at its question, or
    // refused, brings no such update (the adapters' merge reports only an address or
    // profile that moved), and the checks, with the automatic connection they feed, would
    // stay paused for good. The reply is posted, so it comes only after this.
    AdapterShown = false;
    RunProgress({});
}

void CTandrelDlg::OnSearchAgain() {
    // Without a worker nothing would ever enable the list and the button again.
    if (!Worker || !IsIdle()) return;
    EnableToolButton(ID_SEARCH_AGAIN, false);
    EnableToolButton(ID_SHOW_PROPERTY, false);
    DeviceList.Enable(false);
    if (Worker->HandOver(CMD_SEARCH, PHASE_SEARCHING)) return;
    // Refused (an exit has begun, or a wait of the worker's is under way): no list
    // update will come to enable them.
    DeviceList.Enable(true);
    EnableToolButton(ID_SEARCH_AGAIN, true);
    EnableToolButton(ID_SHOW_PROPERTY, DeviceList.Chosen().has_value());
}

void CTandrelDlg::OnShowProperty() {
    if (!IsIdle()) return;
    if (const std::optional<DeviceIdentity>& chosen = DeviceList.Chosen()) RunProperty(*chosen);
}

void CTandrelDlg::OnShowDeviceProperty() {
    if (const std::optional<DeviceIdentity>& chosen = DeviceList.Chosen()) RunProperty(*chosen);
}

// A device that has gone since it was chosen opens nothing: its row may show another
// device by now.
void CTandrelDlg::RunProperty(const DeviceIdentity& device) {
    if (!Worker || ExitBegun || !NothingModalOpen()) return;
    ChosenDevice listed;
    if (!FindChosenDevice(CAdapterList::GetInstance(), device, listed)) return;
    ModalScope modal(ModalDepth);
    CDeviceProperty property(Worker.get(), device);
    property.Run(hwnd_);
}

void CTandrelDlg::OnHelp() { OpenHelp(hwnd_); }

// ---- Windows and a second instance ----

void CTandrelDlg::OnDeviceChange(WPARAM event) {
    if (Worker && (event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE)) Worker->OsDetectEvent.Set();
}

void CTandrelDlg::OnActivateInstance() {
    if (IsVisible()) {
        BringToForeground();
        return;
    }
    ShowToUser();
}

void CTandrelDlg::OnStartupInstance() {
    const AppSettings& settings = AppSettings::GetInstance();
    if (IsVisible()) {
        BringToForeground();
    } else if (settings.isResident && settings.isMinimizeOnBoot) {
        // ShowAllowed stays as it is: a window kept in the tray stays there.
        Show(SW_SHOWMINIMIZED);
    } else {
        ShowToUser();
    }
}

// ---- Lost devices ----

// The message's row is not used: by now it may show another device. The notices the
// worker queued with it name each device by identity (CCommandThread::TakeLostDevices),
// and a message whose notices an earlier one took finds nothing new.
void CTandrelDlg::OnDeviceLost() {
    if (!Worker) return;
    const std::optional<LostDeviceBalloon> balloon = LostBalloons.Take(Worker->TakeLostDevices(), ::GetTickCount64());
    if (!balloon) return;
    ShowLostBalloon(*balloon);
    // The worker has searched after a loss already; a search behind a command that
    // waits for Windows would freeze the window, so only when idle, and never waiting.
    if (IsIdle() && !ExitBegun) Worker->TryHandOver(CMD_SEARCH, PHASE_SEARCHING);
    if (!balloon->several) Timers.OnLostBalloon(*this);
}

void CTandrelDlg::ShowLostBalloon(const LostDeviceBalloon& balloon) {
    const std::wstring title =
        balloon.several ? framework::LoadResourceString(IDS_LOST_MULTIPLE)
                        : LostBalloonTitle(framework::LoadResourceString(IDS_LOST_TITLE),
                                           base::AnsiToWide(balloon.displayName), framework::TrayIcon::kTitleCapacity);
    const std::wstring text = framework::LoadResourceString(balloon.error ? IDS_LOST_UNSTABLE : IDS_LOST_RECONNECT);
    TrayIconData.ShowBalloon(title, text, balloon.error ? NIIF_ERROR : NIIF_INFO);
}

// ---- Automatic connection ----

void CTandrelDlg::OnAutoConnectMessage() {
    // Without a worker no pass can ever run: one put off would wait for good.
    if (Worker) Timers.OnAutoConnectMessage(*this);
}

// Not while a progress dialog runs, even once its command has ended: a search or check
// handed over before its next tick would leave ThreadPhase at 5 (they do not clear it),
// and the dialog, which ends only when it sees 0, would stay open for good.
bool CTandrelDlg::IsIdle() const { return (!Worker || Worker->PendingCommand.load() == 0) && !Progress; }

// Also no pass while another modal window or a menu of the dialog is open: its progress
// dialogs would stand over the user's confirmation, property window or menu, and the
// user's command would then wait behind the pass's. The timers put such a pass off
// until the window has closed.
bool CTandrelDlg::MayRunPass() const {
    return Worker && !ExitBegun && NothingModalOpen();
}

bool CTandrelDlg::FirstSearchDone() const { return Worker && Worker->FirstSearchDone.load() != 0; }

bool CTandrelDlg::AutoConnectSetting() const { return AppSettings::GetInstance().isAutoConnectSetting != 0; }

bool CTandrelDlg::UnitKnown() const {
    CAdapterList& list = CAdapterList::GetInstance();
    std::lock_guard guard(list.Lock());
    return list.GetServer(0) != nullptr;
}

int CTandrelDlg::AutoConnect() { return RunAutoConnectPass(*this); }

void CTandrelDlg::IssueCheck() {
    if (!Worker || ExitBegun) return;
    Worker->HandOver(CMD_CHECK, PHASE_SEARCHING);
}

void CTandrelDlg::IssueSearch() {
    if (!Worker || ExitBegun) return;
    Worker->HandOver(CMD_SEARCH, PHASE_SEARCHING);
}

bool CTandrelDlg::CopyRow(int row, ChosenDevice& out) {
    return CopyChosenDevice(CAdapterList::GetInstance(), row, out);
}

bool CTandrelDlg::IsNonAutoConnect(const std::wstring& productName) const {
    return AppSettings::GetInstance().IsNonAutoConnect(productName);
}

// No confirmation and no change to the list: the device is connected as the row showed
// it a moment ago, by identity, so a row that moved meanwhile connects nothing else.
// The pass ends after the row it was connecting once an exit has begun or Windows asks
// to end the session (its query may come inside this row's progress window): no connect
// starts and no progress window opens then. The timers put the rest of the pass off, to
// run should the exit or the session end be called off.
bool CTandrelDlg::Connect(const ChosenDevice& device) {
    if (!Worker || ExitBegun || ShutdownPending) return false;
    if (!Worker->HandOver(CMD_CONNECT, PHASE_CONNECTING, device.row, &device.identity)) return false;
    RunProgress(device.displayName);
    return !ExitBegun && !ShutdownPending;
}

// ---- Boxes and the progress dialog ----

int CTandrelDlg::ShowBox(UINT textId, std::string_view deviceName, UINT type) {
    ModalScope modal(ModalDepth);
    // The format is the program's own string; the device name is only an argument.
    const std::wstring text = base::Format(framework::LoadResourceString(textId), base::AnsiToWide(deviceName));
    return framework::ShowMessageBox(hwnd_, text, GetApplicationTitle(), type);
}

void CTandrelDlg::RunProgress(std::string_view deviceName, bool forExit) {
    ModalScope modal(ModalDepth);
    CConnectDialog progress(Worker.get(), deviceName, forExit);
    Progress = &progress;
    progress.Run(hwnd_);
    Progress = nullptr;
}
