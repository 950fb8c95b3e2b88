// Tandrel's one main window: the toolbar, the Wi-Fi panel with the adapter box and
// signal level, the device list, and the tray icon with its menu. It owns the worker
// thread: it creates it at set-up, hands it commands, refreshes itself from the
// worker's WM_THREAD_UPDATE, and stops it at the exit.
//
// Three files: TandrelDlg.cpp the set-up, the display and the message map;
// TandrelDlgCommands.cpp the commands (double-click, toolbar, property, timers,
// automatic connection, lost devices, second instance); TandrelDlgExit.cpp the close,
// quit, exit and end of session.
//
// Threads: all of this runs on the user-interface thread. The adapter list is read
// only through copies taken under its lock (DeviceRow.h, WirelessAdapters.h); the
// list update and the adapter choice also hold the worker's DataLock, taken so that
// sent messages are still answered (WindowDataLock). Commands go through
// CCommandThread::HandOver (core/worker/CommandThread.h), and nothing hands a command
// over or opens a modal window where the worker waits for this thread
// (MayStartModal).
//
// The WM_USER messages the program defines are answered here and never reach the
// default dialog procedure (see AppMessages.h); the dialog manager's own keep theirs.
#pragma once

#include "app/AutoConnectPass.h"
#include "app/AutoConnectTimers.h"
#include "app/BitmapStatic.h"
#include "app/CustomListCtrl.h"
#include "app/LostDeviceBalloons.h"
#include "app/MyToolBar.h"
#include "app/SettingDialog.h"
#include "base/Handle.h"
#include "core/worker/CommandThread.h"
#include "framework/ComboBox.h"
#include "framework/Dialog.h"
#include "framework/TrayIcon.h"

#include <memory>
#include <string_view>
#include <vector>

class CConnectDialog;

class CTandrelDlg : public framework::Dialog, private AutoConnectHost, private AutoConnectRows {
public:
    CTandrelDlg();
    ~CTandrelDlg() override;

    // Runs the main dialog modally until the exit ends it (result 1), owned by a window
    // that is never shown, so that it has no taskbar button (HiddenOwnerWindow.h).
    INT_PTR Run();

protected:
    // The parts of the set-up that can fail on a starved system; the set-up goes on
    // without them and every later use checks for them.
    virtual bool CreateToolBar();
    // A worker thread created suspended, or null.
    virtual std::unique_ptr<CCommandThread> CreateWorker();

    bool OnInit() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    bool OnNotify(UINT id, NMHDR& header, LRESULT& result) override;
    bool OnDrawItem(UINT id, const DRAWITEMSTRUCT& item) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // Enter and Esc do not end the main window.
    void OnOK() override {}
    void OnCancel() override {}
    void OnDestroy() override;

    bool OnSysCommand(UINT command);
    bool OnPaint();
    void OnTrayNotify(LPARAM mouseMessage);
    void OnThreadUpdate(WPARAM what, LPARAM easyConnectResult);
    void OnDeviceChange(WPARAM event);
    void OnActivateInstance();
    void OnStartupInstance();
    void OnClose();
    void OnTrayQuit();
    bool OnToolTipText(NMHDR& header, LRESULT& result);
    void OnAdapterSelChange();
    void OnWindowPosChanging(WINDOWPOS& position);
    void OnListItemChanged();
    bool OnTimer(UINT_PTR id) override;

    // ---- Commands (TandrelDlgCommands.cpp) ----
    void OnListDblClk();
    void OnEasyConnectApply() { SwitchEasyConnection(true); }
    void OnEasyConnectCancel() { SwitchEasyConnection(false); }
    void OnSearchAgain();
    void OnShowProperty();
    // WM_SHOW_DEVICE_PROPERTY from the device list: its chosen device, whatever row the
    // message names.
    void OnShowDeviceProperty();
    void OnHelp();
    void OnDeviceLost();
    void OnAutoConnectMessage();

    // The device chosen in the list, wherever its row is now; false when none is chosen
    // or it has gone.
    bool FindListChoice(ChosenDevice& out) const;
    // Connects (status 1) or disconnects (status 2) the device the user chose, after
    // the confirmation, when it is still listed as it was chosen.
    void ConnectChosen(const ChosenDevice& chosen);
    void DisconnectChosen(const ChosenDevice& chosen);
    // Hands over the user's CMD_CONNECT or CMD_DISCONNECT of `device` with the
    // non-auto-connect list already changed for it; a refused hand-over puts the list back.
    bool HandOverUserCommand(int command, int phase, const ChosenDevice& device);
    void SwitchEasyConnection(bool apply);
    void ShowLostBalloon(const LostDeviceBalloon& balloon);
    void RunProperty(const DeviceIdentity& device);

    // ---- Exit (TandrelDlgExit.cpp) ----
    // Saves the settings and agrees, at once: no window, no wait.
    bool OnQueryEndSession();
    // Ending: saves, then disconnects every device, stops the worker and ends the program
    // quietly. Not ending: the program runs on.
    void OnEndSession(bool ending);
    // Every way out the user takes (tray Quit, system-menu Exit, a close that does not
    // hide) begins here, and the end of a session Windows has ended (OnEndSession); its
    // query does not (OnQueryEndSession). Marks the exit so later requests are ignored,
    // stops both timers, and runs the exit once no other modal window of the dialog is open.
    void RequestExit();
    // Runs the exit now when nothing stands in its way, else closes what it can and
    // tries again on a timer.
    void RunExitWhenFree();
    // Ends the program: disconnects every device (asking first, and showing the
    // worker's disconnect-all, unless Windows is ending the session), stops the worker,
    // saves the settings, ends the dialog. A cancelled confirmation lets the program run on.
    void ExitApplication();
    // Ends the worker, which disconnects every device still connected as its last work.
    void StopWorker();
    // The settings, saved by whichever of the exit, Windows' end of session and the
    // window's destruction comes first. (WM_QUERYENDSESSION saves as well, but not for
    // the last time: the session end may be called off, and what changes after it is
    // saved by one of these.)
    void SaveSettingsOnce();
    // Some device is connected, or a connect under way may still connect one: the exit
    // asks first and shows the worker's disconnect-all.
    bool DevicesToDisconnect() const;

    // ---- Modal windows ----
    // The exit's retry while other modal windows are open (timers 1, 2 and 7 are the
    // automatic connection's, TrayIcon::kRetryTimer the tray icon's).
    static constexpr UINT_PTR kExitTimer = 3;
    static constexpr UINT kExitRetryMs = 100;
    // Counts a modal loop of the dialog for as long as it lives.
    class ModalScope {
    public:
        explicit ModalScope(int& depth) : depth_(depth) { ++depth_; }
        ~ModalScope() { --depth_; }
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;

    private:
        int& depth_;
    };

    // True when this thread may open a modal window or hand a command over: it is not
    // inside a wait of the worker's, whose owner cannot go on until the handler returns.
    bool MayStartModal() const;
    // No box, dialog, sheet or menu of the dialog is open (the device list's menu
    // included), no window of the thread is being moved or sized (GuiThreadState.h),
    // and MayStartModal. The double-click, the property window, the
    // easy-connection switch, About and the settings sheet ask it first: a request
    // queued before a window opened reaches the dialog through that window's loop, and
    // one modal window stands at a time.
    bool NothingModalOpen() const;
    // The visible dialog-class windows of this thread owned by the dialog: boxes,
    // dialogs and sheets, not tool tips or menus.
    std::vector<HWND> OwnedWindows() const;
    // Cancels every owned window and menu but the progress dialog, which ends with its
    // command.
    void CloseOwnedWindows() const;
    // A message box with the string `textId`, its "%s" filled with `deviceName` (8-bit
    // text in the ANSI code page), the application's title as caption.
    int ShowBox(UINT textId, std::string_view deviceName, UINT type);
    void RunProgress(std::string_view deviceName, bool forExit = false);

    // Toolbar 303: the settings sheet, only while the worker is idle.
    void OnSettings();
    // The settings sheet (system-menu item 32 without the idle test): one at a time,
    // modal, with this dialog as owner. An exit closes it with the other owned windows
    // (CloseOwnedWindows) and waits until it has gone.
    void RunSettingSheet();

    // Shows the adapter for the box's position `comboIndex` (CopyAdapterForBox) in the
    // Wi-Fi panel: description, current network, signal level. Nothing for no position.
    void ShowAdapter(int comboIndex);
    // true: the adapter box, its labels and values; false: "There is no wireless network".
    void ShowWlanPanel(bool show);
    // Lets the window show and shows it (SW_SHOW), restored when it is minimised.
    void ShowToUser();
    // Sets the button's state when it differs.
    void EnableToolButton(int command, bool enable);

    // ---- What the timers' rules and the automatic pass ask (AutoConnectHost, AutoConnectRows) ----
    void StartTimer(UINT_PTR id, UINT ms) override { SetTimer(id, ms); }
    void StopTimer(UINT_PTR id) override { KillTimer(id); }
    // The worker has no command pending (or there is no worker) and no progress
    // dialog runs.
    bool IsIdle() const override;
    bool MayRunPass() const override;
    bool FirstSearchDone() const override;
    bool AutoConnectSetting() const override;
    bool IsAdapterShown() const override { return AdapterShown; }
    bool UnitKnown() const override;
    int AutoConnect() override;
    void IssueCheck() override;
    void IssueSearch() override;
    bool CopyRow(int row, ChosenDevice& out) override;
    bool IsNonAutoConnect(const std::wstring& productName) const override;
    bool Connect(const ChosenDevice& device) override;

    framework::TrayIcon TrayIconData;
    std::unique_ptr<CCommandThread> Worker;
    // Control 1061: the chosen adapter's signal level.
    CBitmapStatic SignalPicture;
    // Control 1024.
    CCustomListCtrl DeviceList;
    // Null window when it could not be created.
    CMyToolBar ToolBar;
    framework::ComboBox AdapterBox;
    base::UniqueBitmap Banner;
    base::UniqueIcon BigIcon;
    base::UniqueIcon SmallIcon;

    // False keeps the window hidden through every position change (a start minimised
    // to the tray); whatever shows the window sets it first.
    bool ShowAllowed = false;
    // 0 undecided, 1 the no-wireless-network text is shown, 2 the adapter controls are.
    int WlanPanelState = 0;
    // An adapter has been shown in the panel since the last easy-connection switch was
    // handed over.
    bool AdapterShown = false;
    // Timers 1 and 2 and the state of automatic connection.
    AutoConnectTimers Timers;
    LostDeviceBalloons LostBalloons;
    // Windows is ending the session: from WM_QUERYENDSESSION until a WM_ENDSESSION that
    // calls it off. An exit meanwhile asks nothing and shows no window (the quiet exit).
    bool ShutdownPending = false;
    // An exit has begun; every later request is ignored, and nothing connects.
    bool ExitBegun = false;
    // Windows has ended the session (WM_ENDSESSION TRUE): the worker has stopped and the
    // program ends; the exit's question no longer cancels it.
    bool SessionEnded = false;
    // The exit, Windows' end of session or the window's destruction has saved the
    // settings.
    bool SettingsSaved = false;
    // Modal loops this dialog runs (boxes, dialogs, menus), nested ones counted.
    int ModalDepth = 0;
    // The progress dialog while one runs.
    CConnectDialog* Progress = nullptr;
    // The settings sheet while it runs; null otherwise.
    CSettingDialog* SettingSheet = nullptr;
};
