#include "core/worker/WorkerModel.h"

#include "core/adapters/AdapterList.h"

#include <mutex>

namespace {

using ListLock = std::lock_guard<std::mutex>;

bool Shows(const CDeviceServer& unit, const CUsbDevice& device, const DeviceIdentity& expected) {
    return IsSameIdentity({unit.record, device.record}, expected);
}

// Calls visit(row, adapter, unit, device, placeholder) for every row in order, until it
// returns false. The list's lock must be held.
template <class Visit>
void ForEachRow(CAdapterList& list, Visit&& visit) {
    int row = 0;
    for (CLanAdapter& adapter : list.adapters) {
        for (CDeviceServer& unit : adapter.servers) {
            if (unit.devices.empty()) {
                if (!visit(row++, adapter, unit, list.placeholderDevice, true)) return;
                continue;
            }
            for (CUsbDevice& device : unit.devices) {
                if (!visit(row++, adapter, unit, device, false)) return;
            }
        }
    }
}

// The row that shows the device `expected` now: `row` when it still does, else the
// first row it has moved to; -1 when no row shows it (the device, or its unit, has gone).
// A command names the device the user chose by its identity beside the row it was chosen
// at, and a search may move the rows between the hand-over and the command. A unit's
// no-device row shows no device. The list's lock must be held.
int FindShowing(CAdapterList& list, int row, const DeviceIdentity& expected) {
    int found = -1;
    ForEachRow(list, [&](int r, CLanAdapter&, CDeviceServer& unit, CUsbDevice& device, bool placeholder) {
        if (placeholder || !Shows(unit, device, expected)) return true;
        if (r == row) {
            found = r;
            return false;
        }
        if (found < 0) found = r;
        return true;
    });
    return found;
}

// The element `ref` names when it is still there, else the first unit equal to it.
CDeviceServer* FindUnit(CAdapterList& list, const UnitRef& ref) {
    CDeviceServer* equal = nullptr;
    for (CLanAdapter& adapter : list.adapters) {
        for (CDeviceServer& unit : adapter.servers) {
            if (!CDeviceServer::IsSameUnit(unit.record, ref.record)) continue;
            if (&unit == ref.element) return &unit;
            if (!equal) equal = &unit;
        }
    }
    return equal;
}

}  // namespace

bool IsSameIdentity(const DeviceIdentity& a, const DeviceIdentity& b) {
    return CDeviceServer::IsSameUnit(a.unit, b.unit) && CUsbDevice::IsSameRecord(a.device, b.device);
}

int WorkerModel::RowCount() const {
    CAdapterList& list = CAdapterList::GetInstance();
    ListLock hold(list.Lock());
    return list.GetRowCount();
}

bool WorkerModel::CopyRow(int row, const DeviceIdentity* expected, RowCopy& out) const {
    CAdapterList& list = CAdapterList::GetInstance();
    ListLock hold(list.Lock());
    if (expected) row = FindShowing(list, row, *expected);
    CAdapterList::RowItem info;
    if (!list.GetRow(row, info)) return false;
    out.row = row;
    out.unit = info.unit->record;
    out.device = *info.device;
    out.placeholder = info.device == &list.placeholderDevice;
    return true;
}

std::vector<RowCopy> WorkerModel::CopyRows(bool connectedOnly) const {
    std::vector<RowCopy> rows;
    CAdapterList& list = CAdapterList::GetInstance();
    ListLock hold(list.Lock());
    ForEachRow(list, [&](int row, CLanAdapter&, CDeviceServer& unit, CUsbDevice& device, bool placeholder) {
        if (connectedOnly && !device.connected) return true;
        RowCopy& copy = rows.emplace_back();
        copy.row = row;
        copy.unit = unit.record;
        // The record and the marks only: the library reads the record, and a chain copy
        // would allocate for every row of every cycle.
        copy.device.record = device.record;
        copy.device.status = device.status;
        copy.device.connected = device.connected;
        copy.placeholder = placeholder;
        return true;
    });
    return rows;
}

void WorkerModel::StoreStatuses(std::span<const RowCopy> rows, std::span<const int> statuses) {
    CAdapterList& list = CAdapterList::GetInstance();
    ListLock hold(list.Lock());
    size_t next = 0;
    // Both run in row order, so one walk pairs them.
    ForEachRow(list, [&](int row, CLanAdapter&, CDeviceServer& unit, CUsbDevice& device, bool) {
        while (next < rows.size() && rows[next].row < row) ++next;
        if (next == rows.size()) return false;
        if (rows[next].row == row && Shows(unit, device, rows[next].Identity())) device.status = statuses[next];
        return true;
    });
}

void WorkerModel::SetRowConnected(int row, const DeviceIdentity& expected, bool connected) {
    CAdapterList& list = CAdapterList::GetInstance();
    int target = -1;
    {
        ListLock hold(list.Lock());
        target = FindShowing(list, row, expected);
    }
    // SetRowConnected takes the lock itself (its Wi-Fi tuning runs outside it) and
    // checks again, under that hold, that the row still shows the device.
    if (target < 0) return;
    list.SetRowConnected(connected ? 1 : 0, target, [&expected](const CDeviceServer& unit, const CUsbDevice& device) {
        return Shows(unit, device, expected);
    });
}

void WorkerModel::MarkLost(int row, const DeviceIdentity& expected) {
    CAdapterList& list = CAdapterList::GetInstance();
    ListLock hold(list.Lock());
    CAdapterList::RowItem info;
    if (list.GetRow(FindShowing(list, row, expected), info)) info.device->SetConnected(0);
}

void WorkerModel::SweepUnits() {
    // Takes the list's lock itself.
    CAdapterList::GetInstance().UpdateServer(nullptr);
}

bool WorkerModel::MergeUnit(const ServerRecord& record, UnitRef& merged) {
    // Takes the list's lock itself, around the merge only: the routing behind it asks
    // the sockets layer. The element is not read here, only named.
    const CDeviceServer* unit = CAdapterList::GetInstance().UpdateServer(&record);
    if (!unit) return false;
    merged = {unit, record};
    return true;
}

bool WorkerModel::MergeDevices(const UnitRef& ref, std::span<const UsbDeviceRecord> records,
                               std::vector<uint32_t>& deviceIds) {
    deviceIds.clear();
    CAdapterList& list = CAdapterList::GetInstance();
    ListLock hold(list.Lock());
    CDeviceServer* unit = FindUnit(list, ref);
    if (!unit) return false;
    for (const UsbDeviceRecord& device : records) unit->UpdateUsbDevice(&device);
    unit->UpdateUsbDevice(nullptr);
    for (const CUsbDevice& device : unit->devices) deviceIds.push_back(ElementId(&device));
    return true;
}

bool WorkerModel::ListsUnit(const ServerRecord& unit) const {
    CAdapterList& list = CAdapterList::GetInstance();
    ListLock hold(list.Lock());
    return FindUnit(list, {nullptr, unit}) != nullptr;
}

bool WorkerModel::FirstUnit(UnitRef& out) const {
    CAdapterList& list = CAdapterList::GetInstance();
    ListLock hold(list.Lock());
    const CDeviceServer* unit = list.GetServer(0);
    if (!unit) return false;
    out = {unit, unit->record};
    return true;
}
