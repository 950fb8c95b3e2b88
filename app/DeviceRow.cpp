#include "app/DeviceRow.h"

#include "app/res/resource.h"
#include "base/Format.h"
#include "base/Text.h"
#include "framework/Resources.h"

#include <mutex>

namespace {

constexpr int kAudioClassRow = 1;

std::wstring DisplayName(const CUsbDevice& device) { return base::AnsiToWide(device.GetDisplayName()); }

// The list's lock must be held.
void CopyChosen(int row, const CAdapterList::RowItem& item, ChosenDevice& out) {
    const CUsbDevice& device = *item.device;
    out.row = row;
    out.identity = {item.unit->record, device.record};
    out.noDevice = device.GetSpeedText().empty();
    out.status = device.status;
    out.displayName = device.GetDisplayName();
    out.productName = base::AnsiToWide(device.GetProductName());
}

}  // namespace

bool ContainsDacModel(const CUsbDevice& device) {
    return base::AnsiToWide(device.GetProductName()).find(L"KVL-RM220") != std::wstring::npos;
}

int DeviceIconIndex(const CUsbDevice& device) {
    const int row = device.GetUsbClass().row;
    return row == kAudioClassRow && ContainsDacModel(device) ? kDacIcon : row;
}

bool CopyDeviceRow(CAdapterList& list, int row, DeviceRow& out) {
    std::lock_guard guard(list.Lock());
    CAdapterList::RowItem item;
    if (!list.GetRow(row, item)) return false;
    const CUsbDevice& device = *item.device;
    out.noDevice = device.GetSpeedText().empty();
    out.connected = device.connected != 0;
    out.status = device.status;
    out.iconIndex = out.noDevice ? kNoDeviceIcon : DeviceIconIndex(device);
    out.displayName = DisplayName(device);
    out.className = device.GetUsbClass().name;
    const ServerRecord& unit = item.unit->record;
    out.unitText = base::AnsiToWide(base::FieldText(unit.modelName)) + L"(" +
                   base::AnsiToWide(base::FieldText(unit.hostName)) + L")";
    return true;
}

bool CopyChosenDevice(CAdapterList& list, int row, ChosenDevice& out) {
    std::lock_guard guard(list.Lock());
    CAdapterList::RowItem item;
    if (!list.GetRow(row, item)) return false;
    CopyChosen(row, item, out);
    return true;
}

bool FindChosenDevice(CAdapterList& list, const DeviceIdentity& identity, ChosenDevice& out) {
    std::lock_guard guard(list.Lock());
    CAdapterList::RowItem item;
    for (int row = 0; list.GetRow(row, item); ++row) {
        if (!IsSameIdentity({item.unit->record, item.device->record}, identity)) continue;
        CopyChosen(row, item, out);
        return true;
    }
    return false;
}

bool StillListedAsChosen(CAdapterList& list, const ChosenDevice& chosen, ChosenDevice& now) {
    return FindChosenDevice(list, chosen.identity, now) && now.status == chosen.status;
}

bool AnyDeviceConnected(CAdapterList& list) {
    std::lock_guard guard(list.Lock());
    for (const CLanAdapter& adapter : list.adapters) {
        if (adapter.HasConnectedDevice()) return true;
    }
    return false;
}

std::vector<ListedRow> CopyListedRows(CAdapterList& list) {
    std::lock_guard guard(list.Lock());
    std::vector<ListedRow> rows;
    CAdapterList::RowItem item;
    for (int row = 0; list.GetRow(row, item); ++row) {
        rows.push_back({DisplayName(*item.device), {item.unit->record, item.device->record}});
    }
    return rows;
}

std::wstring DeviceStatusText(int status) {
    switch (status) {
    case STATUS_ABLE_TO_CONNECT:
        return framework::LoadResourceString(IDS_STATUS_ABLE);
    case STATUS_YOU_ARE_USING:
        return framework::LoadResourceString(IDS_STATUS_USING);
    case STATUS_USED_BY_OTHER:
        return framework::LoadResourceString(IDS_STATUS_OTHER_USER);
    case STATUS_NETWORK_ERROR:
        return framework::LoadResourceString(IDS_STATUS_NETWORK_ERROR);
    default:
        return framework::LoadResourceString(IDS_STATUS_UNKNOWN) + base::Format(L"(%ld)", status);
    }
}
