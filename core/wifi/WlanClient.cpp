#include "core/wifi/WlanClient.h"

#include "base/Format.h"
#include "core/net/NetworkApi.h"
#include "core/settings/AppSettings.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kClientVersion = 2;
// The unit port the routing socket is connected to; nothing is ever sent there.
constexpr uint16_t kEchoPort = 7;
constexpr int kHostNameSize = 260;

// Registered only so that the service keeps its notifications for this client; the
// program reads the Wi-Fi state by polling, and this runs on a Native Wifi thread.
VOID CALLBACK IgnoreNotification(PWLAN_NOTIFICATION_DATA, PVOID) {}

}  // namespace

CWlanClient& CWlanClient::GetInstance() {
    static CWlanClient client;
    return client;
}

CWlanClient::~CWlanClient() { Close(); }

BOOL CWlanClient::Open() {
    if (IsOpen()) return TRUE;
    WlanApi& wlan = GetWlanApi();
    DWORD negotiated = 0;
    HANDLE client = nullptr;
    DWORD err = wlan.OpenHandle(kClientVersion, &negotiated, &client);
    // The sockets serve the routing of units on every adapter, Wi-Fi or not.
    GetNetworkApi().StartSockets(MAKEWORD(2, 0));
    if (err != ERROR_SUCCESS) {
        std::string line = base::Format("WlanOpenHandle failed with error: %u\n", err);
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        return FALSE;
    }
    wlan.RegisterNotification(client, L2_NOTIFICATION_SOURCE_ALL, TRUE, IgnoreNotification, nullptr);
    handle_.store(client);
    return TRUE;
}

void CWlanClient::Close() {
    HANDLE client = handle_.exchange(nullptr);
    if (!client) return;
    WlanApi& wlan = GetWlanApi();
    wlan.RegisterNotification(client, WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr);
    wlan.CloseHandle(client);
}

uint32_t CWlanClient::GetLocalAddressFor(uint32_t unitAddress) {
    NetworkApi& net = GetNetworkApi();
    char name[kHostNameSize] = {};
    if (net.GetHostName(name, kHostNameSize - 1) != 0) return 0;
    const hostent* host = net.GetHostByName(name);
    // Only IPv4 addresses of 4 bytes can be compared with an adapter's address.
    if (!host || host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list) return 0;
    std::vector<uint32_t> addresses;
    for (char** entry = host->h_addr_list; *entry; ++entry) {
        uint32_t address;
        std::memcpy(&address, *entry, sizeof(address));
        addresses.push_back(address);
    }
    if (addresses.empty()) return 0;
    if (addresses.size() == 1) return addresses.front();
    uint32_t local = 0;
    if (net.GetSourceAddressTowards(unitAddress, htons(kEchoPort), &local)) return local;
    return addresses.back();
}

DWORD CWlanClient::QueryValue(const GUID& iface, WLAN_INTF_OPCODE opcode, uint32_t& value, bool& returned) {
    WlanApi& wlan = GetWlanApi();
    DWORD size = 0;
    void* data = nullptr;
    returned = false;
    DWORD err = wlan.QueryInterface(handle_.load(), iface, opcode, &size, &data);
    if (err != ERROR_SUCCESS) return err;
    if (data && size >= sizeof(uint32_t)) {
        std::memcpy(&value, data, sizeof(uint32_t));
        returned = true;
    }
    if (data) wlan.FreeMemory(data);
    return ERROR_SUCCESS;
}

DWORD CWlanClient::CheckInterface(const GUID& iface) {
    uint32_t state = 0;
    bool returned = false;
    return QueryValue(iface, wlan_intf_opcode_interface_state, state, returned);
}

void CWlanClient::SaveInterfaceSettings(const GUID& iface, uint32_t& backgroundScan, uint32_t& mediaStreaming) {
    uint32_t value = 0;
    bool returned = false;
    if (QueryValue(iface, wlan_intf_opcode_background_scan_enabled, value, returned) != ERROR_SUCCESS) return;
    if (returned) backgroundScan = value;
    if (QueryValue(iface, wlan_intf_opcode_media_streaming_mode, value, returned) != ERROR_SUCCESS) return;
    if (returned) mediaStreaming = value;
}

void CWlanClient::RestoreInterfaceSettings(const GUID& iface, uint32_t backgroundScan, uint32_t mediaStreaming) {
    const AppSettings& settings = AppSettings::GetInstance();
    RestoreInterfaceSettings(iface, backgroundScan, mediaStreaming, settings.isBGScanOffDisable != 0,
                             settings.isMStreamingOnDisable != 0);
}

void CWlanClient::RestoreInterfaceSettings(const GUID& iface, uint32_t backgroundScan, uint32_t mediaStreaming,
                                           bool backgroundScanOffDisabled, bool mediaStreamingOnDisabled) {
    if (backgroundScan != 0 || !backgroundScanOffDisabled) {
        if (SetInterfaceValue(iface, wlan_intf_opcode_background_scan_enabled, backgroundScan) != ERROR_SUCCESS)
            return;
    }
    if (mediaStreaming == 1 && mediaStreamingOnDisabled) return;
    SetInterfaceValue(iface, wlan_intf_opcode_media_streaming_mode, mediaStreaming);
}

DWORD CWlanClient::SetInterfaceValue(const GUID& iface, WLAN_INTF_OPCODE opcode, uint32_t value) {
    if (DWORD err = CheckInterface(iface); err != ERROR_SUCCESS) return err;
    return GetWlanApi().SetInterface(handle_.load(), iface, opcode, sizeof(value), &value);
}

DWORD CWlanClient::ConnectProfile(const GUID& iface, const std::wstring& profileName, const DOT11_SSID& ssid,
                                  DOT11_BSS_TYPE bssType) {
    if (DWORD err = CheckInterface(iface); err != ERROR_SUCCESS) return err;
    DOT11_SSID ssidCopy = ssid;
    WLAN_CONNECTION_PARAMETERS params{};
    params.wlanConnectionMode = wlan_connection_mode_profile;
    params.strProfile = profileName.c_str();
    params.pDot11Ssid = &ssidCopy;
    params.pDesiredBssidList = nullptr;
    params.dot11BssType = bssType;
    params.dwFlags = 0;
    return GetWlanApi().Connect(handle_.load(), iface, params);
}

DWORD CWlanClient::Disconnect(const GUID& iface) {
    if (DWORD err = CheckInterface(iface); err != ERROR_SUCCESS) return err;
    return GetWlanApi().Disconnect(handle_.load(), iface);
}
