#include "core/net/NetworkApi.h"

#include "base/Seam.h"

namespace {

class SystemNetworkApi final : public NetworkApi {
public:
    ULONG GetAdaptersAddresses(ULONG family, ULONG flags, IP_ADAPTER_ADDRESSES* buffer, ULONG* size) override {
        return ::GetAdaptersAddresses(family, flags, nullptr, buffer, size);
    }
    DWORD GetIpAddrTable(MIB_IPADDRTABLE* table, ULONG* size, BOOL sort) override {
        return ::GetIpAddrTable(table, size, sort);
    }
    int StartSockets(WORD version) override {
        WSADATA data;
        return ::WSAStartup(version, &data);
    }
    int GetHostName(char* name, int size) override { return ::gethostname(name, size); }
    const hostent* GetHostByName(const char* name) override { return ::gethostbyname(name); }
    bool GetSourceAddressTowards(uint32_t remote, uint16_t port, uint32_t* local) override {
        SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (s == INVALID_SOCKET) return false;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = port;
        to.sin_addr.s_addr = remote;
        bool ok = false;
        // A connected UDP socket only picks its route; no datagram leaves the PC.
        if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0) {
            sockaddr_in from{};
            int len = sizeof(from);
            if (::getsockname(s, reinterpret_cast<sockaddr*>(&from), &len) == 0 && from.sin_family == AF_INET) {
                *local = from.sin_addr.s_addr;
                ok = true;
            }
        }
        ::closesocket(s);
        return ok;
    }
};

// Never destroyed, like the Native Wifi one: process-wide objects may use it at exit.
NetworkApi& SystemApi() {
    static NetworkApi* api = new SystemNetworkApi;
    return *api;
}

base::Seam<NetworkApi> seam(SystemApi);

}  // namespace

NetworkApi& GetNetworkApi() { return seam.Get(); }

void SetNetworkApi(NetworkApi* api) { seam.Install(api); }
