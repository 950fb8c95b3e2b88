// What one row of the device list shows, copied out of the adapter list.
//
// Threads: the worker changes units and devices at any time, so the windows read
// them only through these functions, which hold the adapter list's lock for the copy
// and let it go before returning (the rule of core/adapters/AdapterList.h).
#pragma once

#include "core/adapters/AdapterList.h"
#include "core/device/UsbDevice.h"

#include <string>
#include <vector>

struct DeviceRow {
    // A unit without USB devices: its row shows the list's placeholder device.
    bool noDevice = false;
    bool connected = false;
    int status = 0;
    // 0 to 18 the class table's row, 19 a unit without devices, 20 the DAC amplifier.
    int iconIndex = 0;
    std::wstring displayName;
    // The class table's name, "??Unknown device" for a class it lacks.
    std::wstring className;
    // The unit's model and host name: "model(host)".
    std::wstring unitText;
};

constexpr int kNoDeviceIcon = 19;
constexpr int kDacIcon = 20;

// The row `row` of the list; false when it does not map (the list changed).
bool CopyDeviceRow(CAdapterList& list, int row, DeviceRow& out);
// The display name of every row, in row order, from one hold of the lock.
std::vector<std::wstring> CopyRowNames(CAdapterList& list);

// The device's product name, converted with the thread's ANSI code page, contains the
// DAC amplifier's model "KVL-RM220" (exact case).
bool ContainsDacModel(const CUsbDevice& device);
// The icon of a device row (not of a unit without devices).
int DeviceIconIndex(const CUsbDevice& device);
// The status line: "Able to connect", "You are using", "Used by other user", "Network
// communication error", or "Unknown error" followed by the value in parentheses.
std::wstring DeviceStatusText(int status);
