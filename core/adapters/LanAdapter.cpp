#include "core/adapters/LanAdapter.h"

#include "core/settings/AppSettings.h"

#include <algorithm>
#include <mutex>

bool CLanAdapter::operator==(const CLanAdapter& other) const {
    return name == other.name && description == other.description &&
           easyConnectProfile == other.easyConnectProfile && IsEqualGUID(interfaceGuid, other.interfaceGuid);
}

CDeviceServer* CLanAdapter::Update(const ServerRecord& record) { return &MergeUnit(servers, record); }

bool CLanAdapter::HasConnectedDevice() const {
    for (const CDeviceServer& unit : servers) {
        for (const CUsbDevice& device : unit.devices) {
            if (device.connected) return true;
        }
    }
    return false;
}

WifiTuning CLanAdapter::SetDeviceConnected(int flag, size_t unitIndex, size_t deviceIndex) {
    CUsbDevice& device = servers[unitIndex].devices[deviceIndex];
    WifiTuning work;
    work.interfaceGuid = interfaceGuid;
    if (flag) {
        if (!HasConnectedDevice()) {
            work.step = WifiTuning::Step::Tune;
            work.save = !tuned;
            tuned = 1;
        }
        device.SetConnected(1);
        return work;
    }
    device.SetConnected(0);
    if (!HasConnectedDevice() && tuned) {
        work.step = WifiTuning::Step::Restore;
        work.backgroundScan = savedBackgroundScan;
        work.mediaStreaming = savedMediaStreaming;
        work.backgroundScanSaved = backgroundScanSaved;
        work.mediaStreamingSaved = mediaStreamingSaved;
        tuned = 0;
        backgroundScanSaved = false;
        mediaStreamingSaved = false;
    }
    return work;
}

void CLanAdapter::TakeSavedValues(const WifiTuning& done) {
    // An element that is no longer tuned (its tuning ended, or the adapter was swept
    // and appended anew) has nothing to give the values back to.
    if (!tuned) return;
    if (done.backgroundScanSaved) {
        savedBackgroundScan = done.backgroundScan;
        backgroundScanSaved = true;
    }
    if (done.mediaStreamingSaved) {
        savedMediaStreaming = done.mediaStreaming;
        mediaStreamingSaved = true;
    }
}

void CLanAdapter::UpdateNetwork(const CAvailableNetwork* network) {
    if (!network) {
        std::erase_if(networks, [](const CAvailableNetwork& n) { return n.present == 0; });
        for (CAvailableNetwork& n : networks) n.present = 0;
        const auto current = std::find_if(networks.begin(), networks.end(),
                                          [&](const CAvailableNetwork& n) { return n.ssidText == currentProfile; });
        if (current != networks.end()) std::rotate(networks.begin(), current, current + 1);
        return;
    }
    for (CAvailableNetwork& element : networks) {
        if (element.ssidText != network->ssidText) continue;
        if (element.profileName == network->profileName) {
            element.signalQuality = network->signalQuality;
            element.present = 1;
        } else if (network->profileName.empty()) {
            // A listing names a network once per profile and once without; the entry
            // without a profile only lends its signal.
            element.signalQuality = std::max(element.signalQuality, network->signalQuality);
        } else {
            element.ssid = network->ssid;
            element.bssType = network->bssType;
            element.profileName = network->profileName;
            element.ssidText = network->ssidText;
            element.signalQuality = std::max(element.signalQuality, network->signalQuality);
            element.present = 1;
        }
        return;
    }
    networks.push_back(*network);
    networks.back().present = 1;
}

void CLanAdapter::LoadEasyConnect() {
    const AppSettings& settings = AppSettings::GetInstance();
    std::lock_guard guard(settings.Lock());
    easyConnectProfile.clear();
    for (const S_EASYCONNECT& pair : settings.easyConnectList) {
        if (pair.friendlyName == name) {
            easyConnectProfile = pair.network;
            return;
        }
    }
}
