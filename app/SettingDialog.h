// The settings sheet: "Easy connection", "Device search" and "Application" tabs with
// OK and Cancel (no Apply, no Help), opened from the main dialog's toolbar and system
// menu. OK has every page the user has opened (the first one always) write its values
// into AppSettings and the adapter list in memory; the main dialog saves them later.
// Cancel writes nothing. Only the Startup shortcut is changed on disk at once.
//
// The main dialog owns the sheet while it runs: it is disabled meanwhile, and it can
// close the sheet (Close) before it ends the program or stops the worker.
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
    // after Cancel or Close, -1 when the sheet could not be created.
    INT_PTR Run(HWND owner);
    // Ends a running sheet as Cancel does, when its loop next reads its messages. The
    // easy-connection page lets go of the worker at once, so the caller may stop the
    // worker right after this, before the sheet's window has gone.
    void Close();

protected:
    CPropPageConnect ConnectPage;
    CPropPageBroadcast BroadcastPage;
    CPropPageSetting SettingPage;
};
