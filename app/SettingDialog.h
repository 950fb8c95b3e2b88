// The settings sheet: "Easy connection", "Device search" and "Application" tabs with
// OK and Cancel (no Apply, no Help), opened from the main dialog's toolbar and system
// menu. OK has every page the user has opened (the first one always) write its values
// into AppSettings and the adapter list in memory; the main dialog saves them later.
// Cancel writes nothing. Only the Startup shortcut is changed on disk at once.
//
// The main dialog owns the sheet while it runs and is disabled meanwhile; an exit
// cancels the sheet and waits until it has gone before it stops the worker.
#pragma once

#include "app/PropPageBroadcast.h"
#include "app/PropPageConnect.h"
#include "app/PropPageSetting.h"
#include "framework/PropertySheet.h"

#include <string>

class CCommandThread;

class CSettingDialog : public framework::PropertySheet {
public:
    explicit CSettingDialog(std::wstring caption);

    // The worker that the easy-connection page asks for a fresh Wi-Fi scan.
    void SetWorker(CCommandThread* worker) { ConnectPage.SetWorker(worker); }
    // Runs the sheet modally with `owner` (the main dialog) disabled meanwhile; the
    // shell asks on the owner's behalf for the Startup folders. Positive after OK, 0
    // after Cancel, -1 when the sheet could not be created.
    INT_PTR Run(HWND owner);

protected:
    CPropPageConnect ConnectPage;
    CPropPageBroadcast BroadcastPage;
    CPropPageSetting SettingPage;
};
