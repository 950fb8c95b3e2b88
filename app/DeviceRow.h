// What one row of the device list shows, copied out of the adapter list.
//
// Threads: the worker changes units and devices at any time, so the windows read
// them only through these functions, which hold the adapter list's lock for the copy
// and let it go before returning (the rule of core/adapters/AdapterList.h).
#pragma once

#include "core/adapters/AdapterList.h"
#include "core/device/UsbDevice.h"
#include "core/worker/WorkerModel.h"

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

// What a row showed when the user, or automatic connection, chose it. Rows move with
// every search, and the worker searches while a confirmation box is open, so a user's
// command finds the device chosen again by its identity (StillListedAsChosen), wherever
// its row now is, and the worker is handed that row with the identity.
struct ChosenDevice {
    int row = -1;
    DeviceIdentity identity{};
    bool noDevice = false;
    int status = 0;
    // CUsbDevice::GetDisplayName: 8-bit text in the ANSI code page.
    std::string displayName;
    // The record's product name, as the non-auto-connect list holds it.
    std::wstring productName;
};

// The row `row` as ChosenDevice; false when it does not map.
bool CopyChosenDevice(CAdapterList& list, int row, ChosenDevice& out);
// The row that shows the unit and device `identity` now, as ChosenDevice; false when no
// row does (the device, or its unit, has gone).
bool FindChosenDevice(CAdapterList& list, const DeviceIdentity& identity, ChosenDevice& out);
// The device chosen is still listed, with the status it had when it was chosen; `now` is
// where it is.
bool StillListedAsChosen(CAdapterList& list, const ChosenDevice& chosen, ChosenDevice& now);
// Some adapter has a device marked connected.
bool AnyDeviceConnected(CAdapterList& list);

constexpr int kNoDeviceIcon = 19;
constexpr int kDacIcon = 20;

// The row `row` of the list; false when it does not map (the list changed).
bool CopyDeviceRow(CAdapterList& list, int row, DeviceRow& out);
// One row as the device list holds it: the name it shows and the unit and device it
// stands for, by which the row is found again once the rows have moved.
struct ListedRow {
    std::wstring displayName;
    DeviceIdentity identity{};
};
// Every row, in row order, from one hold of the lock.
std::vector<ListedRow> CopyListedRows(CAdapterList& list);

// The device's product name, converted with the thread's ANSI code page, contains the
// DAC amplifier's model "KVL-RM220" (exact case).
bool ContainsDacModel(const CUsbDevice& device);
// The icon of a device row (not of a unit without devices).
int DeviceIconIndex(const CUsbDevice& device);
// The status line: "Able to connect", "You are using", "Used by other user", "Network
// communication error", or "Unknown error" followed by the value in parentheses.
std::wstring DeviceStatusText(int status);
