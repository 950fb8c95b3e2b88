#include "core/kovrel/KovrelLibrary.h"

#include "base/Text.h"

#include <algorithm>
#include <cstring>

namespace {

// The library takes a device one interface at a time, head first; an interface that
// fails ends the walk and the ones before it stay as they are.
template <class Call>
bool EveryInterface(const CUsbDevice& head, Call call) {
    for (const CUsbDevice* node = &head; node; node = node->nextInterface.get()) {
        if (!call(*node)) return false;
    }
    return true;
}

}  // namespace

const KovrelImports& KovrelLibrary::Linked() {
    static const KovrelImports imports = {
        Kovrel_SearchServers,   Kovrel_GetDeviceList,    Kovrel_GetDeviceStatus, Kovrel_SetCookie,
        Kovrel_ConnectDevice,   Kovrel_DisconnectDevice, Kovrel_GetUnitWlanInfo,
    };
    return imports;
}

void KovrelLibrary::SetCookie() const { imports_.setCookie(kSearchCookie); }

bool KovrelLibrary::SearchServers(std::span<const DWORD> broadcastAddresses,
                                  std::vector<ServerRecord>& records) const {
    records.clear();
    ServerRecord buffer[kMaxServerRecords] = {};
    DWORD unused = 0;
    DWORD count = 0;
    if (!imports_.searchServers(broadcastAddresses.data(), static_cast<DWORD>(broadcastAddresses.size()), buffer,
                                kServerBufferSize, &unused, &count)) {
        return false;
    }
    records.assign(buffer, buffer + std::min<size_t>(count, kMaxServerRecords));
    return true;
}

bool KovrelLibrary::GetDeviceList(const CDeviceServer& unit, std::vector<UsbDeviceRecord>& records) const {
    records.clear();
    UsbDeviceRecord buffer[kMaxDeviceRecords] = {};
    DWORD unused = 0;
    DWORD count = 0;
    if (!imports_.getDeviceList(unit.GetAddress(), buffer, kDeviceBufferSize, &unused, &count)) return false;
    records.assign(buffer, buffer + std::min<size_t>(count, kMaxDeviceRecords));
    return true;
}

int KovrelLibrary::GetDeviceStatus(const CDeviceServer& unit, const CUsbDevice& device) const {
    return imports_.getDeviceStatus(unit.GetAddress(), &device);
}

bool KovrelLibrary::ConnectInterface(const CDeviceServer& unit, const CUsbDevice& iface) const {
    return imports_.connectDevice(unit.GetAddress(), &unit, &iface, 0) != FALSE;
}

bool KovrelLibrary::DisconnectInterface(const CDeviceServer& unit, const CUsbDevice& iface) const {
    return imports_.disconnectDevice(unit.GetAddress(), &unit, &iface) != FALSE;
}

bool KovrelLibrary::ConnectDevice(const CDeviceServer& unit, const CUsbDevice& head,
                                 const std::function<bool()>& mayGoOn, int* connected) const {
    int done = 0;
    const bool all = EveryInterface(head, [&](const CUsbDevice& iface) {
        if ((mayGoOn && !mayGoOn()) || !ConnectInterface(unit, iface)) return false;
        ++done;
        return true;
    });
    if (connected) *connected = done;
    return all;
}

bool KovrelLibrary::DisconnectDevice(const CDeviceServer& unit, const CUsbDevice& head) const {
    return EveryInterface(head, [&](const CUsbDevice& iface) { return DisconnectInterface(unit, iface); });
}

bool KovrelLibrary::GetUnitWlanInfo(const CDeviceServer& unit, std::string& text) const {
    text.clear();
    char buffer[kWlanInfoSize] = {};
    if (!imports_.getUnitWlanInfo(unit.GetAddress(), buffer, kWlanInfoSize)) return false;
    buffer[kWlanInfoSize - 1] = 0;
    text = base::FieldText(buffer);
    return true;
}
