#include "core/adapters/AdapterList.h"

#include "base/DebugOut.h"
#include "base/Text.h"
#include "core/settings/AppSettings.h"
#include "core/wifi/WlanClient.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Both Native Wifi values are BOOLs, so this never is one: a value still holding it
// after the save was not read.
constexpr uint32_t kNotRead = 0xFFFFFFFF;

CLanAdapter NewElement(const CLanAdapter& scanned) {
    CLanAdapter element;
    element.name = scanned.name;
    element.description = scanned.description;
    element.currentProfile = scanned.currentProfile;
    element.easyConnectProfile = scanned.easyConnectProfile;
    element.previousProfile = scanned.previousProfile;
    element.easyConnectActive = scanned.easyConnectActive;
    element.interfaceGuid = scanned.interfaceGuid;
    element.ipAddress = scanned.ipAddress;
    element.isWireless = scanned.isWireless;
    element.signalQuality = scanned.signalQuality;
    element.connectedNameWithheld = scanned.connectedNameWithheld;
    element.present = 1;
    return element;
}

// Carries out a tuning that CLanAdapter::SetDeviceConnected decided, through the
// process's Wi-Fi client, without the list's lock; a Tune with save fills in the
// values read.
void RunWifiTuning(WifiTuning& work) {
    CWlanClient& client = CWlanClient::GetInstance();
    const AppSettings& settings = AppSettings::GetInstance();
    const bool keepScan = settings.isBGScanOffDisable != 0;
    const bool keepStreaming = settings.isMStreamingOnDisable != 0;
    if (work.step == WifiTuning::Step::Tune) {
        if (work.save) {
            work.backgroundScan = kNotRead;
            work.mediaStreaming = kNotRead;
            client.SaveInterfaceSettings(work.interfaceGuid, work.backgroundScan, work.mediaStreaming);
            work.backgroundScanSaved = work.backgroundScan != kNotRead;
            work.mediaStreamingSaved = work.mediaStreaming != kNotRead;
        }
        if (!keepScan &&
            client.SetInterfaceValue(work.interfaceGuid, wlan_intf_opcode_background_scan_enabled, FALSE) !=
                ERROR_SUCCESS) {
            return;
        }
        if (!keepStreaming) client.SetInterfaceValue(work.interfaceGuid, wlan_intf_opcode_media_streaming_mode, TRUE);
        return;
    }
    if (!work.backgroundScanSaved && !work.mediaStreamingSaved) return;
    // A value that was never read is handed over in the one form the restore leaves
    // alone: a background scan of 0 while it is kept as it is, a media streaming of 1
    // likewise.
    client.RestoreInterfaceSettings(work.interfaceGuid, work.backgroundScanSaved ? work.backgroundScan : 0,
                                    work.mediaStreamingSaved ? work.mediaStreaming : 1,
                                    work.backgroundScanSaved ? keepScan : true,
                                    work.mediaStreamingSaved ? keepStreaming : true);
}

}  // namespace

CAdapterList::CAdapterList() {
    base::CopyText(placeholderDevice.record.productName, "No USB device is connected");
}

CAdapterList& CAdapterList::GetInstance() {
    static CAdapterList list;
    return list;
}

CLanAdapter* CAdapterList::UpdateAdapter(const CLanAdapter* scanned, bool& changed) {
    changed = false;
    if (!scanned) {
        const size_t before = adapters.size();
        std::erase_if(adapters, [](const CLanAdapter& a) { return a.present == 0; });
        changed = adapters.size() != before;
        for (size_t i = 0; i < adapters.size(); ++i) {
            adapters[i].present = 0;
            base::DebugPrint(L"LanAdapter#%d %08lXh\n", static_cast<int>(i),
                             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&adapters[i])));
        }
        return nullptr;
    }
    for (CLanAdapter& element : adapters) {
        if (!(element == *scanned)) continue;
        // A moving signal alone is no change worth a new search.
        changed = element.ipAddress != scanned->ipAddress || element.currentProfile != scanned->currentProfile ||
                  element.connectedNameWithheld != scanned->connectedNameWithheld;
        element.ipAddress = scanned->ipAddress;
        if (scanned->isWireless) {
            element.currentProfile = scanned->currentProfile;
            element.signalQuality = scanned->signalQuality;
            element.connectedNameWithheld = scanned->connectedNameWithheld;
            element.isWireless = scanned->isWireless;
        }
        element.present = 1;
        return &element;
    }
    changed = true;
    adapters.push_back(NewElement(*scanned));
    return &adapters.back();
}

CDeviceServer* CAdapterList::UpdateServer(const ServerRecord* record) {
    if (!record) {
        std::lock_guard guard(lock_);
        for (CLanAdapter& adapter : adapters) SweepUnits(adapter.servers);
        return nullptr;
    }
    uint32_t unitAddress;
    std::memcpy(&unitAddress, record->ipAddress, sizeof unitAddress);
    const uint32_t local = CWlanClient::GetInstance().GetLocalAddressFor(unitAddress);
    std::lock_guard guard(lock_);
    for (CLanAdapter& adapter : adapters) {
        if (adapter.ipAddress == local) return adapter.Update(*record);
    }
    return nullptr;
}

CDeviceServer* CAdapterList::GetServer(size_t n) {
    for (CLanAdapter& adapter : adapters) {
        if (n < adapter.servers.size()) return &adapter.servers[n];
        n -= adapter.servers.size();
    }
    return nullptr;
}

bool CAdapterList::FindRow(int row, RowPlace& place) const {
    if (row < 0) return false;
    size_t left = static_cast<size_t>(row);
    for (size_t a = 0; a < adapters.size(); ++a) {
        const std::vector<CDeviceServer>& units = adapters[a].servers;
        for (size_t u = 0; u < units.size(); ++u) {
            const size_t rows = std::max<size_t>(units[u].devices.size(), 1);
            if (left < rows) {
                place = {a, u, left, units[u].devices.empty()};
                return true;
            }
            left -= rows;
        }
    }
    return false;
}

bool CAdapterList::GetRow(int row, RowItem& item) {
    RowPlace place;
    if (!FindRow(row, place)) return false;
    CLanAdapter& adapter = adapters[place.adapter];
    CDeviceServer& unit = adapter.servers[place.unit];
    item.adapter = &adapter;
    item.unit = &unit;
    item.device = place.placeholder ? &placeholderDevice : &unit.devices[place.device];
    return true;
}

int CAdapterList::GetRowCount() const {
    int rows = 0;
    for (const CLanAdapter& adapter : adapters) {
        for (const CDeviceServer& unit : adapter.servers) {
            rows += static_cast<int>(std::max<size_t>(unit.devices.size(), 1));
        }
    }
    return rows;
}

void CAdapterList::SetRowConnected(int flag, int row) { SetRowConnected(flag, row, RowCheck()); }

void CAdapterList::SetRowConnected(int flag, int row, const RowCheck& stillShows) {
    WifiTuning work;
    {
        std::lock_guard guard(lock_);
        RowPlace place;
        if (!FindRow(row, place) || place.placeholder) return;
        const CDeviceServer& unit = adapters[place.adapter].servers[place.unit];
        if (stillShows && !stillShows(unit, unit.devices[place.device])) return;
        work = adapters[place.adapter].SetDeviceConnected(flag, place.unit, place.device);
    }
    if (work.step == WifiTuning::Step::None) return;
    RunWifiTuning(work);
    if (!work.save) return;
    // The array may have changed while the lock was let go; find the adapter again.
    std::lock_guard guard(lock_);
    for (CLanAdapter& adapter : adapters) {
        if (IsEqualGUID(adapter.interfaceGuid, work.interfaceGuid)) {
            adapter.TakeSavedValues(work);
            return;
        }
    }
}

CLanAdapter* CAdapterList::GetWirelessAdapter(size_t n) {
    for (CLanAdapter& adapter : adapters) {
        if (!adapter.isWireless) continue;
        if (n == 0) return &adapter;
        --n;
    }
    return nullptr;
}

size_t CAdapterList::GetWirelessAdapterCount() const {
    return static_cast<size_t>(
        std::count_if(adapters.begin(), adapters.end(), [](const CLanAdapter& a) { return a.isWireless != 0; }));
}

bool CAdapterList::IsEasyConnectPending() const {
    return std::any_of(adapters.begin(), adapters.end(), [](const CLanAdapter& a) {
        return !a.easyConnectProfile.empty() && a.easyConnectProfile != a.currentProfile;
    });
}

void CAdapterList::StoreEasyConnect() const {
    AppSettings& settings = AppSettings::GetInstance();
    // Held across the emptying and the adds, so the worker never reads a partial list.
    std::lock_guard guard(settings.Lock());
    settings.easyConnectList.clear();
    for (const CLanAdapter& adapter : adapters) {
        if (!adapter.easyConnectProfile.empty()) settings.AddEasyConnect(adapter.name, adapter.easyConnectProfile);
    }
}
