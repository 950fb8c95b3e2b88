#include "app/AdapterEasyConnectEntry.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

int IndexOf(const std::vector<EasyConnectNetwork>& networks, const std::wstring& text) {
    const auto found = std::find_if(networks.begin(), networks.end(),
                                    [&](const EasyConnectNetwork& n) { return n.ssidText == text; });
    return found == networks.end() ? -1 : static_cast<int>(found - networks.begin());
}

}  // namespace

std::vector<EasyConnectAdapter> CopyEasyConnectAdapters(CAdapterList& list) {
    std::lock_guard guard(list.Lock());
    std::vector<EasyConnectAdapter> copies;
    for (const CLanAdapter& adapter : list.adapters) {
        if (adapter.isWireless) copies.push_back(CopyEasyConnectAdapter(adapter));
    }
    return copies;
}

EasyConnectAdapter CopyEasyConnectAdapter(const CLanAdapter& adapter) {
    EasyConnectAdapter copy;
    copy.interfaceGuid = adapter.interfaceGuid;
    copy.name = adapter.name;
    copy.description = adapter.description;
    copy.currentProfile = adapter.currentProfile;
    copy.easyConnectProfile = adapter.easyConnectProfile;
    copy.signalQuality = adapter.signalQuality;
    copy.networksDenied = adapter.networksDenied != 0;
    copy.connectedNameWithheld = adapter.connectedNameWithheld != 0;
    for (const CAvailableNetwork& network : adapter.networks) {
        copy.networks.push_back({network.ssidText, static_cast<int>(network.signalQuality)});
    }
    return copy;
}

AdapterEasyConnectEntry MakeEasyConnectEntry(EasyConnectAdapter adapter) {
    AdapterEasyConnectEntry entry;
    if (!adapter.easyConnectProfile.empty()) {
        entry.enabled = 1;
        entry.savedNetwork = adapter.easyConnectProfile;
        entry.networkIndex = IndexOf(adapter.networks, entry.savedNetwork);
    }
    entry.adapter = std::move(adapter);
    return entry;
}

void RefreshEasyConnectEntry(AdapterEasyConnectEntry& entry, EasyConnectAdapter fresh) {
    const std::wstring* chosen = ChosenNetwork(entry);
    const std::wstring wanted = chosen ? *chosen : entry.enabled ? entry.savedNetwork : std::wstring();
    int index = wanted.empty() ? -1 : IndexOf(fresh.networks, wanted);
    if (index < 0 && !entry.enabled) index = 0;
    entry.networkIndex = index;
    entry.adapter = std::move(fresh);
}

const std::wstring* ChosenNetwork(const AdapterEasyConnectEntry& entry) {
    const std::vector<EasyConnectNetwork>& networks = entry.adapter.networks;
    if (entry.networkIndex < 0 || static_cast<size_t>(entry.networkIndex) >= networks.size()) return nullptr;
    return &networks[static_cast<size_t>(entry.networkIndex)].ssidText;
}

CLanAdapter* FindEntryAdapter(CAdapterList& list, const AdapterEasyConnectEntry& entry) {
    for (CLanAdapter& adapter : list.adapters) {
        if (adapter.isWireless && IsEqualGUID(adapter.interfaceGuid, entry.adapter.interfaceGuid) &&
            adapter.name == entry.adapter.name) {
            return &adapter;
        }
    }
    return nullptr;
}

void StoreEasyConnectChoice(const AdapterEasyConnectEntry& entry, CLanAdapter& adapter) {
    if (!entry.enabled) {
        adapter.easyConnectProfile.clear();
        return;
    }
    const std::wstring* chosen = ChosenNetwork(entry);
    if (!chosen) return;
    const bool visible = std::any_of(adapter.networks.begin(), adapter.networks.end(),
                                     [&](const CAvailableNetwork& n) { return n.ssidText == *chosen; });
    if (visible) adapter.easyConnectProfile = *chosen;
}
