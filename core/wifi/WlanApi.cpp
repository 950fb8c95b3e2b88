#include "core/wifi/WlanApi.h"

#include "base/Seam.h"

namespace {

class SystemWlanApi final : public WlanApi {
public:
    DWORD OpenHandle(DWORD clientVersion, DWORD* negotiatedVersion, HANDLE* client) override {
        return ::WlanOpenHandle(clientVersion, nullptr, negotiatedVersion, client);
    }
    DWORD CloseHandle(HANDLE client) override { return ::WlanCloseHandle(client, nullptr); }
    DWORD RegisterNotification(HANDLE client, DWORD sources, BOOL ignoreDuplicate,
                               WLAN_NOTIFICATION_CALLBACK callback, void* context) override {
        return ::WlanRegisterNotification(client, sources, ignoreDuplicate, callback, context, nullptr, nullptr);
    }
    DWORD QueryInterface(HANDLE client, const GUID& iface, WLAN_INTF_OPCODE opcode, DWORD* size,
                         void** data) override {
        return ::WlanQueryInterface(client, &iface, opcode, nullptr, size, data, nullptr);
    }
    DWORD SetInterface(HANDLE client, const GUID& iface, WLAN_INTF_OPCODE opcode, DWORD size,
                       const void* data) override {
        return ::WlanSetInterface(client, &iface, opcode, size, const_cast<void*>(data), nullptr);
    }
    DWORD GetAvailableNetworkList(HANDLE client, const GUID& iface, DWORD flags,
                                  WLAN_AVAILABLE_NETWORK_LIST** list) override {
        return ::WlanGetAvailableNetworkList(client, &iface, flags, nullptr, list);
    }
    DWORD Connect(HANDLE client, const GUID& iface, const WLAN_CONNECTION_PARAMETERS& params) override {
        WLAN_CONNECTION_PARAMETERS copy = params;
        return ::WlanConnect(client, &iface, &copy, nullptr);
    }
    DWORD Disconnect(HANDLE client, const GUID& iface) override {
        return ::WlanDisconnect(client, &iface, nullptr);
    }
    void FreeMemory(void* memory) override { ::WlanFreeMemory(memory); }
};

// Never destroyed: the process-wide Wi-Fi client still closes its handle through it
// while static objects are being destroyed at exit.
WlanApi& SystemApi() {
    static WlanApi* api = new SystemWlanApi;
    return *api;
}

base::Seam<WlanApi> seam(SystemApi);

}  // namespace

WlanApi& GetWlanApi() { return seam.Get(); }

void SetWlanApi(WlanApi* api) { seam.Install(api); }
