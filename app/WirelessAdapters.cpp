#include "app/WirelessAdapters.h"

#include <mutex>

namespace {

WirelessAdapterView ViewOf(const CLanAdapter& adapter) {
    return {adapter.name, adapter.description, adapter.currentProfile, adapter.signalQuality,
            adapter.connectedNameWithheld != 0};
}

}  // namespace

std::vector<WirelessAdapterView> CopyWirelessAdapters(CAdapterList& list) {
    std::lock_guard guard(list.Lock());
    std::vector<WirelessAdapterView> views;
    for (const CLanAdapter& adapter : list.adapters) {
        if (!adapter.isWireless) continue;
        views.push_back(ViewOf(adapter));
    }
    return views;
}

bool CopyAdapterForBox(CAdapterList& list, int comboIndex, WirelessAdapterView& out) {
    if (comboIndex < 0) return false;
    std::lock_guard guard(list.Lock());
    if (list.adapters.empty()) return false;
    const CLanAdapter* chosen = list.GetWirelessAdapter(static_cast<size_t>(comboIndex));
    if (!chosen) chosen = &list.adapters.back();
    out = ViewOf(*chosen);
    return true;
}

bool CopyEasyConnectPending(CAdapterList& list) {
    std::lock_guard guard(list.Lock());
    return list.IsEasyConnectPending();
}

void BringComboInLine(const framework::ComboBox& combo, const std::vector<std::wstring>& names) {
    for (size_t i = 0; i < names.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index >= combo.Count()) {
            combo.InsertString(-1, names[i]);
        } else if (combo.TextAt(index) != names[i]) {
            combo.DeleteString(index);
            combo.InsertString(index, names[i]);
        }
    }
    while (combo.Count() > static_cast<int>(names.size())) combo.DeleteString(combo.Count() - 1);
}
