// Tandrel's one main window: the toolbar, the Wi-Fi panel with the adapter box and
// signal level, the device list, and the tray icon with its menu. It owns the worker
// thread: it creates it at set-up, hands it commands, refreshes itself from the
// worker's WM_THREAD_UPDATE, and stops it at the exit.
//
// Threads: all of this runs on the user-interface thread. The adapter list is read
// only through copies taken under its lock (DeviceRow.h, WirelessAdapters.h); the
// list update and the adapter choice also hold the worker's DataLock, which the worker
// never holds while it sends this window a message. Commands go through
// CCommandThread::HandOver (core/worker/CommandThread.h).
//
// Every message of the WM_USER range is answered here and never reaches the default
// dialog procedure (see AppMessages.h).
#pragma once

#include "app/BitmapStatic.h"
#include "app/CustomListCtrl.h"
#include "app/MyToolBar.h"
#include "app/SettingDialog.h"
#include "base/Handle.h"
#include "core/worker/CommandThread.h"
#include "framework/ComboBox.h"
#include "framework/Dialog.h"
#include "framework/TrayIcon.h"

#include <memory>

class CTandrelDlg : public framework::Dialog {
public:
    CTandrelDlg();
    ~CTandrelDlg() override;

    // Runs the main dialog modally until the exit ends it (result 1).
    INT_PTR Run(HWND owner = nullptr);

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
    void OnSearchAgain();
    void OnHelp();

    // Toolbar 303: the settings sheet, only while the worker is idle.
    void OnSettings();
    // The settings sheet (system-menu item 32 without the idle test): one at a time,
    // modal, with this dialog as owner.
    void RunSettingSheet();
    // Closes the settings sheet when one is open, as its Cancel would; nothing is taken
    // from it. The sheet's easy-connection page lets go of the worker at once, so the
    // worker may be stopped right after this, while the sheet's loop still runs below
    // the caller. For the exit and Windows' end of session.
    void CloseSettingSheet();

    // Shows the wireless adapter at `comboIndex` in the Wi-Fi panel: description,
    // current network, signal level. Nothing when there is no such adapter.
    void ShowAdapter(int comboIndex);
    // true: the adapter box, its labels and values; false: "There is no wireless network".
    void ShowWlanPanel(bool show);
    // Lets the window show and shows it (SW_SHOW), restored when it is minimised.
    void ShowToUser();
    // Ends the program: stops the worker, saves the settings, ends the dialog.
    void ExitApplication();
    void StopWorker();
    // The worker has no command pending (or there is no worker).
    bool IsIdle() const;
    void EnableToolButton(int command, bool enable);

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
    // An adapter has been shown in the panel since the last easy-connection switch.
    bool AdapterShown = false;
    // The settings sheet while it runs; null otherwise.
    CSettingDialog* SettingSheet = nullptr;
};
