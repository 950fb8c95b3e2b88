// The "Device Property" window for the device the user chose in the device list: the
// unit (model, host name, MAC and IP address), its own Wi-Fi state (mode, channels,
// signal level, refreshed every 100 ms from the worker), the USB device and the PC
// adapter behind it, and a button that opens the unit's web settings page.
//
// The device is named by its identity, not by a row: rows move with every merge of the
// worker's, and a row index read a moment earlier may show another device by now.
//
// Threads: the static fields are copied out of the adapter list once, under its lock,
// from the row that shows the device then. The worker follows the unit by its identity
// (SetPropertyUnit) and writes UnitWlanInfo, atomics read here.
#pragma once

#include "app/BitmapStatic.h"
#include "core/worker/CommandThread.h"
#include "core/worker/WorkerModel.h"
#include "framework/Dialog.h"

#include <cstdint>

class CDeviceProperty : public framework::Dialog {
public:
    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT kRefreshMs = 100;

    CDeviceProperty(CCommandThread* worker, const DeviceIdentity& device) : WorkerThread(worker), Device(device) {}

    // Runs modally, `owner` disabled meanwhile.
    INT_PTR Run(HWND owner);

protected:
    bool OnInit() override;
    bool OnTimer(UINT_PTR id) override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    bool OnDrawItem(UINT id, const DRAWITEMSTRUCT& item) override;
    void OnDestroy() override;

    // Button 1027: the unit's web page, "http://" and its address, in the browser; only
    // while the unit is listed.
    void OpenSettingPage();
    // The unit shown is still in the adapter list.
    bool UnitListed() const;

    CCommandThread* WorkerThread;
    DeviceIdentity Device;
    // IPv4, network order; 0 until the device was found.
    uint8_t UnitAddress[4] = {};
    // Control 1002.
    CBitmapStatic SignalLevel;
};
