// A made-up PC's networking, for tests and Tandrel's test program: its adapter table
// (say one Wi-Fi and one Ethernet adapter), its IPv4 address table, its host name with
// the host's addresses, and the route towards a unit, with failures on demand.
//
// Threads: one thread at a time, as the core calls it (the user interface before the
// worker starts, then the worker).
#pragma once

#include "base/Format.h"
#include "base/Seam.h"
#include "core/net/NetworkApi.h"
#include "standins/madeuppc/FakeFaults.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

struct FakeAdapter {
    // The adapter name as the table gives it, normally a GUID in braces.
    std::string name;
    std::wstring friendlyName;
    std::wstring description;
    IFTYPE ifType = IF_TYPE_ETHERNET_CSMACD;
    // Unicast IPv4 addresses in network order, first one first.
    std::vector<uint32_t> addresses;
};

inline uint32_t Ipv4(int a, int b, int c, int d) {
    uint8_t bytes[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                        static_cast<uint8_t>(d)};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in upper case, as adapter names are written.
inline std::string GuidName(const GUID& g) {
    return base::Format("{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                        g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                        g.Data4[7]);
}

class FakeNetworkApi : public NetworkApi {
public:
    std::vector<FakeAdapter> adapters;
    // Answers of the first (sizing) and second (filling) table call instead of the table.
    ULONG sizingError = 0;
    ULONG fillingError = 0;
    int adapterCalls = 0;
    // Runs at the start of every adapter-table call, with the call's number (1 = first).
    std::function<void(int)> onAdapterCall;

    std::vector<MIB_IPADDRROW> ipRows;
    // A row of the address table as a primary address of an adapter reports it.
    static MIB_IPADDRROW PrimaryRow(uint32_t address, uint32_t mask) {
        MIB_IPADDRROW row{};
        row.dwAddr = address;
        row.dwMask = mask;
        row.wType = MIB_IPADDR_PRIMARY;
        return row;
    }

    int startSocketsCalls = 0;
    WORD startedVersion = 0;

    bool hostNameFails = false;
    bool hostUnknown = false;
    std::vector<uint32_t> hostAddresses;
    short hostAddressType = AF_INET;
    short hostAddressLength = 4;
    bool routeFails = false;
    uint32_t routeAnswer = 0;
    int routeCalls = 0;
    uint32_t routeRemote = 0;
    uint16_t routePort = 0;

    FakeAdapter& Add(const std::string& name, const std::wstring& friendly, IFTYPE type, uint32_t address) {
        adapters.push_back({name, friendly, friendly + L" device", type, {}});
        if (address) adapters.back().addresses.push_back(address);
        return adapters.back();
    }

    ULONG GetAdaptersAddresses(ULONG family, ULONG flags, IP_ADAPTER_ADDRESSES* buffer, ULONG* size) override {
        ++adapterCalls;
        if (onAdapterCall) onAdapterCall(adapterCalls);
        CheckFake(family == AF_INET, "GetAdaptersAddresses for family %u", family);
        CheckFake(flags == GAA_FLAG_INCLUDE_PREFIX, "GetAdaptersAddresses with flags %u", flags);
        if (adapters.empty()) return ERROR_NO_DATA;
        ULONG needed = static_cast<ULONG>(Lay(nullptr));
        if (!buffer || *size < needed) {
            if (sizingError) return sizingError;
            *size = needed;
            return ERROR_BUFFER_OVERFLOW;
        }
        if (fillingError) {
            // Nothing usable in the buffer after a failed call.
            std::memset(buffer, 0, *size);
            return fillingError;
        }
        Lay(reinterpret_cast<unsigned char*>(buffer));
        return ERROR_SUCCESS;
    }
    DWORD GetIpAddrTable(MIB_IPADDRTABLE* table, ULONG* size, BOOL) override {
        ULONG needed = static_cast<ULONG>(offsetof(MIB_IPADDRTABLE, table) +
                                          (ipRows.empty() ? 1 : ipRows.size()) * sizeof(MIB_IPADDRROW));
        if (!table || *size < needed) {
            *size = needed;
            return ERROR_INSUFFICIENT_BUFFER;
        }
        table->dwNumEntries = static_cast<DWORD>(ipRows.size());
        for (size_t i = 0; i < ipRows.size(); ++i) table->table[i] = ipRows[i];
        return NO_ERROR;
    }
    int StartSockets(WORD version) override {
        ++startSocketsCalls;
        startedVersion = version;
        return 0;
    }
    int GetHostName(char* name, int size) override {
        if (hostNameFails) return SOCKET_ERROR;
        CheckFake(size >= 259, "gethostname with %d bytes", size);
        strcpy(name, "fakepc");
        return 0;
    }
    const hostent* GetHostByName(const char* name) override {
        CheckFake(std::string_view(name) == "fakepc", "gethostbyname of %s", name);
        if (hostUnknown) return nullptr;
        // An IPv6 answer carries 16 bytes an address; give each one room for that.
        addressBytes_.assign(hostAddresses.size() * 16, 0);
        pointers_.clear();
        for (size_t i = 0; i < hostAddresses.size(); ++i) {
            std::memcpy(&addressBytes_[i * 16], &hostAddresses[i], 4);
            pointers_.push_back(reinterpret_cast<char*>(&addressBytes_[i * 16]));
        }
        pointers_.push_back(nullptr);
        host_ = {};
        host_.h_name = const_cast<char*>("fakepc");
        host_.h_addrtype = hostAddressType;
        host_.h_length = hostAddressLength;
        host_.h_addr_list = pointers_.data();
        return &host_;
    }
    bool GetSourceAddressTowards(uint32_t remote, uint16_t port, uint32_t* local) override {
        ++routeCalls;
        routeRemote = remote;
        routePort = port;
        if (routeFails) return false;
        *local = routeAnswer;
        return true;
    }

private:
    // Lays the adapter table out at `base` as the system does (one block, linked
    // records, texts behind them); with null only measures it.
    size_t Lay(unsigned char* base) const {
        size_t offset = 0;
        auto take = [&](size_t bytes) -> unsigned char* {
            offset = (offset + 7) & ~size_t(7);
            unsigned char* p = base ? base + offset : nullptr;
            offset += bytes;
            return p;
        };
        IP_ADAPTER_ADDRESSES* previous = nullptr;
        for (const FakeAdapter& a : adapters) {
            auto* rec = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(take(sizeof(IP_ADAPTER_ADDRESSES)));
            if (rec) {
                std::memset(rec, 0, sizeof(*rec));
                rec->Length = sizeof(*rec);
                rec->IfType = a.ifType;
                if (previous) previous->Next = rec;
            }
            previous = rec;
            IP_ADAPTER_UNICAST_ADDRESS* lastUnicast = nullptr;
            for (uint32_t address : a.addresses) {
                auto* u = reinterpret_cast<IP_ADAPTER_UNICAST_ADDRESS*>(take(sizeof(IP_ADAPTER_UNICAST_ADDRESS)));
                auto* sa = reinterpret_cast<sockaddr_in*>(take(sizeof(sockaddr_in)));
                if (!rec) continue;
                std::memset(u, 0, sizeof(*u));
                std::memset(sa, 0, sizeof(*sa));
                sa->sin_family = AF_INET;
                sa->sin_addr.s_addr = address;
                u->Length = sizeof(*u);
                u->Address.lpSockaddr = reinterpret_cast<sockaddr*>(sa);
                u->Address.iSockaddrLength = sizeof(*sa);
                if (lastUnicast) lastUnicast->Next = u;
                else rec->FirstUnicastAddress = u;
                lastUnicast = u;
            }
            auto* name = reinterpret_cast<char*>(take(a.name.size() + 1));
            auto* friendly = reinterpret_cast<wchar_t*>(take((a.friendlyName.size() + 1) * sizeof(wchar_t)));
            auto* description = reinterpret_cast<wchar_t*>(take((a.description.size() + 1) * sizeof(wchar_t)));
            if (!rec) continue;
            std::memcpy(name, a.name.c_str(), a.name.size() + 1);
            std::memcpy(friendly, a.friendlyName.c_str(), (a.friendlyName.size() + 1) * sizeof(wchar_t));
            std::memcpy(description, a.description.c_str(), (a.description.size() + 1) * sizeof(wchar_t));
            rec->AdapterName = name;
            rec->FriendlyName = friendly;
            rec->Description = description;
        }
        return offset;
    }

    hostent host_{};
    std::vector<char*> pointers_;
    std::vector<uint8_t> addressBytes_;
};

using ScopedNetworkApi = base::ScopedSeam<NetworkApi, &SetNetworkApi>;
