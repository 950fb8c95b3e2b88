// The "Device Property" window for one row of the device list: the unit (model, host
// name, MAC and IP address), its own Wi-Fi state (mode, channels, signal level,
// refreshed every 100 ms from the worker), the row's USB device and the PC adapter
// behind it, and a button that opens the unit's web settings page.
//
// Threads: the static fields are copied out of the adapter list once, under its lock
// (rows move, so nothing is looked up again later). The worker follows the unit by its
// identity (SetPropertyUnit) and writes UnitWlanInfo, atomics read here.
#pragma once

#include "app/BitmapStatic.h"
#include "core/worker/CommandThread.h"
#include "framework/Dialog.h"

#include <cstdint>

class CDeviceProperty : public framework::Dialog {
public:
    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT kRefreshMs = 100;

    CDeviceProperty(CCommandThread* worker, int row) : WorkerThread(worker), Row(row) {}

    // Runs modally, `owner` disabled meanwhile.
    INT_PTR Run(HWND owner);

protected:
    bool OnInit() override;
    bool OnTimer(UINT_PTR id) override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    bool OnDrawItem(UINT id, const DRAWITEMSTRUCT& item) override;
    void OnDestroy() override;

    // Button 1027: the unit's web page, "http://" and its address, in the browser.
    void OpenSettingPage();

    CCommandThread* WorkerThread;
    int Row;
    // IPv4, network order; 0 until a row has mapped.
    uint8_t UnitAddress[4] = {};
    // Control 1002.
    CBitmapStatic SignalLevel;
};
