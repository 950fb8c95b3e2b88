// The worker's only way into the adapter list.
//
// Every function takes the list's short lock (itself, or through the list operation it
// calls), copies out or merges, and lets go before it returns; none holds it across a
// Kovrel call, a wait, a message box or SendMessage, and no element pointer leaves
// them. The worker hands the library the copies made here, laid out as the elements
// are (the record bytes first).
//
// Between two of these calls the list may change (the user interface changes adapters'
// easy-connection profiles, which makes them new adapters at the next re-read), so a
// row copied out is checked again, by the identity of its unit and device, before
// anything is written back to it.
#pragma once

#include "core/device/DeviceRecords.h"
#include "core/device/DeviceServer.h"
#include "core/device/UsbDevice.h"

#include <cstdint>
#include <span>
#include <vector>

// The unit and device a row showed when it was chosen.
struct DeviceIdentity {
    ServerRecord unit;
    UsbDeviceRecord device;
};

// Both name the same unit and device (CDeviceServer::IsSameUnit, CUsbDevice::IsSameRecord).
bool IsSameIdentity(const DeviceIdentity& a, const DeviceIdentity& b);

// A row copied out of the list.
struct RowCopy {
    int row = 0;
    ServerRecord unit{};
    // The row's device; with its interface chain only when asked for.
    CUsbDevice device;
    // The unit has no devices and the row shows the list's placeholder device.
    bool placeholder = false;

    DeviceIdentity Identity() const { return {unit, device.record}; }
};

// The value the debug output shows for an element: the low 32 bits of its address.
inline uint32_t ElementId(const void* element) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(element)); }

// A unit element merged or found earlier, to be found again under the lock: where it
// was and what it showed. The address is compared, never followed.
struct UnitRef {
    const void* element = nullptr;
    ServerRecord record{};

    uint32_t Id() const { return ElementId(element); }
};

class WorkerModel {
public:
    int RowCount() const;

    // The row's unit and device with its whole chain; false when the row does not map.
    // With `expected`, the device the user chose: the row when it still shows that unit
    // and device, else the row it has moved to (out.row); false only when no row shows
    // it any more. A command must not be lost because a search moved the rows after it
    // was handed over.
    bool CopyRow(int row, const DeviceIdentity* expected, RowCopy& out) const;

    // Every row in order, devices without their chains; `connectedOnly` keeps only rows
    // whose device is marked connected.
    std::vector<RowCopy> CopyRows(bool connectedOnly) const;

    // Stores statuses[i] in the device of rows[i] when that row still shows the same
    // unit and device.
    void StoreStatuses(std::span<const RowCopy> rows, std::span<const int> statuses);

    // Marks or unmarks the device `expected` connected (with the adapter's Wi-Fi tuning),
    // at `row` or wherever it has moved; nothing when it is no longer listed.
    void SetRowConnected(int row, const DeviceIdentity& expected, bool connected);

    // Clears `connected` on the device `expected` and its chain, nothing else, at `row`
    // or wherever it has moved; nothing when it is no longer listed.
    void MarkLost(int row, const DeviceIdentity& expected);

    // The unit sweep on every adapter.
    void SweepUnits();

    // Routes a unit record to the adapter that reaches it and merges it there. False when
    // no adapter reaches it.
    bool MergeUnit(const ServerRecord& record, UnitRef& merged);

    // The device merge and sweep of the unit `unit`, if it is still listed; `deviceIds`
    // gets a value identifying each of its devices afterwards (debug output). While an
    // adapter's address moves, the same unit can be listed under two adapters for one
    // search; the devices go to the element that was merged, not to the first equal one.
    bool MergeDevices(const UnitRef& unit, std::span<const UsbDeviceRecord> records,
                      std::vector<uint32_t>& deviceIds);

    // True when some adapter lists a unit equal to `unit`.
    bool ListsUnit(const ServerRecord& unit) const;

    // The first unit counted over all adapters in order.
    bool FirstUnit(UnitRef& out) const;
};
