// CWlanClient::QueryCurrentCondition: the re-read of the PC's adapters, their Wi-Fi
// state and the networks they see, merged into the adapter list.
#include "core/wifi/WlanClient.h"

#include "base/DebugOut.h"
#include "base/Text.h"
#include "core/adapters/AdapterList.h"
#include "core/net/NetworkApi.h"

#include <rpc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Adapter names are GUIDs written in braces; the braces go before the conversion.
GUID GuidFromAdapterName(const char* name) {
    GUID guid{};
    if (!name) return guid;
    std::string text;
    for (const char* c = name; *c; ++c)
        if (*c != '{' && *c != '}') text += *c;
    if (::UuidFromStringA(reinterpret_cast<RPC_CSTR>(text.data()), &guid) != RPC_S_OK) guid = GUID{};
    return guid;
}

uint32_t FirstIpv4Address(const IP_ADAPTER_ADDRESSES& adapter) {
    const IP_ADAPTER_UNICAST_ADDRESS* first = adapter.FirstUnicastAddress;
    if (!first || !first->Address.lpSockaddr) return 0;
    if (first->Address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in))) return 0;
    if (first->Address.lpSockaddr->sa_family != AF_INET) return 0;
    return reinterpret_cast<const sockaddr_in*>(first->Address.lpSockaddr)->sin_addr.s_addr;
}

// At most 32 bytes, whatever length the record claims.
DOT11_SSID BoundedSsid(const DOT11_SSID& ssid) {
    DOT11_SSID bounded = ssid;
    bounded.uSSIDLength = std::min<ULONG>(ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH);
    return bounded;
}

}  // namespace

void CWlanClient::ReadWlanState(CLanAdapter& adapter) {
    uint32_t state = wlan_interface_state_not_ready;
    bool returned = false;
    if (QueryValue(adapter.interfaceGuid, wlan_intf_opcode_interface_state, state, returned) != ERROR_SUCCESS)
        return;
    // Native Wifi knows the interface: it is a Wi-Fi adapter, whatever its connection
    // query says. Since Windows 11 24H2 that query answers ERROR_ACCESS_DENIED while the
    // user has not given the program location access; the adapter is then connected to
    // a network whose profile and signal are unknown, not wired.
    adapter.isWireless = 1;
    if (state != wlan_interface_state_connected) return;
    WlanApi& wlan = GetWlanApi();
    DWORD size = 0;
    void* data = nullptr;
    DWORD err = wlan.QueryInterface(handle_.load(), adapter.interfaceGuid, wlan_intf_opcode_current_connection,
                                    &size, &data);
    if (err != ERROR_SUCCESS) {
        // The interface state is given without consent, the connection's record is not:
        // the adapter is connected, only the network's name is kept from us.
        adapter.connectedNameWithheld = err == ERROR_ACCESS_DENIED ? 1 : 0;
        return;
    }
    if (data && size >= sizeof(WLAN_CONNECTION_ATTRIBUTES)) {
        const auto* connection = static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data);
        if (connection->isState == wlan_interface_state_connected) {
            adapter.currentProfile = std::wstring(base::FieldText(connection->strProfileName));
            adapter.signalQuality = static_cast<int>(
                std::min<ULONG>(connection->wlanAssociationAttributes.wlanSignalQuality, 100));
        }
    }
    if (data) wlan.FreeMemory(data);
}

DWORD CWlanClient::ReadNetworks(const GUID& iface, std::vector<CAvailableNetwork>& networks) {
    WlanApi& wlan = GetWlanApi();
    WLAN_AVAILABLE_NETWORK_LIST* list = nullptr;
    const DWORD err = wlan.GetAvailableNetworkList(handle_.load(), iface,
                                                   WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_ADHOC_PROFILES, &list);
    if (err != ERROR_SUCCESS) return err;
    if (!list) return ERROR_INVALID_DATA;
    for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
        const WLAN_AVAILABLE_NETWORK& entry = list->Network[i];
        CAvailableNetwork network;
        network.profileName = std::wstring(base::FieldText(entry.strProfileName));
        network.ssid = BoundedSsid(entry.dot11Ssid);
        network.bssType = entry.dot11BssType;
        network.ssidText = base::AnsiToWide(
            std::string_view(reinterpret_cast<const char*>(network.ssid.ucSSID), network.ssid.uSSIDLength));
        network.signalQuality = std::min<ULONG>(entry.wlanSignalQuality, 100);
        networks.push_back(std::move(network));
    }
    wlan.FreeMemory(list);
    return ERROR_SUCCESS;
}

BOOL CWlanClient::QueryCurrentCondition(BOOL scan) {
    base::DebugOut(L"QueryCurrentCondition!\n");
    NetworkApi& net = GetNetworkApi();
    ULONG size = 0;
    if (net.GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_PREFIX, nullptr, &size) != ERROR_BUFFER_OVERFLOW ||
        size == 0)
        return FALSE;
    std::unique_ptr<void, FreeDeleter> buffer(std::malloc(size));
    if (!buffer) return FALSE;
    auto* first = static_cast<IP_ADAPTER_ADDRESSES*>(buffer.get());
    // A table that could not be read says nothing about the adapters: sweeping after it
    // would drop every adapter with its units and connected devices.
    if (net.GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_PREFIX, first, &size) != ERROR_SUCCESS) return FALSE;

    // Everything is read first and merged afterwards, so that the list's lock is not
    // held across the Native Wifi calls.
    struct Scanned {
        CLanAdapter adapter;
        bool networksListed = false;
        // Since Windows 11 24H2 the network list of a Wi-Fi adapter answers
        // ERROR_ACCESS_DENIED while the user has not given the program location access.
        bool networksDenied = false;
        std::vector<CAvailableNetwork> networks;
    };
    std::vector<Scanned> scanned;
    for (const IP_ADAPTER_ADDRESSES* entry = first; entry; entry = entry->Next) {
        if (entry->IfType != IF_TYPE_ETHERNET_CSMACD && entry->IfType != IF_TYPE_IEEE80211) continue;
        Scanned& s = scanned.emplace_back();
        s.adapter.interfaceGuid = GuidFromAdapterName(entry->AdapterName);
        s.adapter.ipAddress = FirstIpv4Address(*entry);
        s.adapter.name = entry->FriendlyName ? entry->FriendlyName : L"";
        s.adapter.description = entry->Description ? entry->Description : L"";
        s.adapter.LoadEasyConnect();
        ReadWlanState(s.adapter);
        if (scan) {
            const DWORD listed = ReadNetworks(s.adapter.interfaceGuid, s.networks);
            s.networksListed = listed == ERROR_SUCCESS;
            s.networksDenied = listed == ERROR_ACCESS_DENIED && s.adapter.isWireless;
        }
    }

    bool changed = false;
    bool swept = false;
    bool newlyDenied = false;
    {
        CAdapterList& list = CAdapterList::GetInstance();
        std::lock_guard guard(list.Lock());
        for (const Scanned& s : scanned) {
            bool merged = false;
            CLanAdapter* element = list.UpdateAdapter(&s.adapter, merged);
            changed = changed || merged;
            if (element && scan) {
                newlyDenied = newlyDenied || (s.networksDenied && !element->networksDenied);
                element->networksDenied = s.networksDenied ? 1 : 0;
            }
            if (!element || !s.networksListed) continue;
            for (const CAvailableNetwork& network : s.networks) element->UpdateNetwork(&network);
            element->UpdateNetwork(nullptr);
        }
        list.UpdateAdapter(nullptr, swept);
    }
    // Said when the refusal begins, not at every scan while it lasts.
    if (newlyDenied) base::DebugOut(L"Wi-Fi networks need location access\n");
    if (swept) base::DebugOut(L"ChangeCondition!\n");
    base::DebugOut(L"QueryCurrentCondition End!\n");
    return changed || swept ? TRUE : FALSE;
}
