// The narrow way into the IP Helper tables and Windows Sockets that Tandrel's device
// core takes.
//
// The adapter and address tables and the host's addresses are the machine's own, so
// the core reads them through the process's NetworkApi, and tests put a made-up PC
// (say one Wi-Fi and one Ethernet adapter) in its place. The table calls keep the
// shape of the Win32 functions they stand for.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdint>

class NetworkApi {
public:
    virtual ~NetworkApi() = default;

    // GetAdaptersAddresses: ERROR_BUFFER_OVERFLOW with the size needed when the buffer
    // is null or too small.
    virtual ULONG GetAdaptersAddresses(ULONG family, ULONG flags, IP_ADAPTER_ADDRESSES* buffer, ULONG* size) = 0;
    virtual DWORD GetIpAddrTable(MIB_IPADDRTABLE* table, ULONG* size, BOOL sort) = 0;
    // WSAStartup with the given version; the WSAStartup result.
    virtual int StartSockets(WORD version) = 0;
    // gethostname: 0 on success.
    virtual int GetHostName(char* name, int size) = 0;
    // gethostbyname: null when the name does not resolve. Valid until the next call on
    // the same thread.
    virtual const hostent* GetHostByName(const char* name) = 0;
    // The local IPv4 address (network order) that the system would send from towards
    // `remote`:`port` (both network order), learnt from a UDP socket connected there
    // without sending anything. False when the socket, the connect or the read failed.
    virtual bool GetSourceAddressTowards(uint32_t remote, uint16_t port, uint32_t* local) = 0;
};

// The api in force: the system's unless a test installed another.
NetworkApi& GetNetworkApi();
// Installs `api` (null: the system's again). Only while no other thread uses it.
void SetNetworkApi(NetworkApi* api);
