// The narrow way into Native Wifi that Tandrel's device core takes.
//
// Every Native Wifi call of the core goes through the process's WlanApi, so that
// tests can put a model of one or more Wi-Fi interfaces in place of the real service
// (which a test machine may not have, and which aborts the process on some calls
// under Wine). The calls keep the shape of the Win32 functions they stand for:
// results are Win32 error codes, memory handed out is freed with FreeMemory.
#pragma once

#include <windows.h>
#include <wlanapi.h>

// Older SDK headers lack these two.
#ifndef L2_NOTIFICATION_SOURCE_ALL
#define L2_NOTIFICATION_SOURCE_ALL 0x0000ffff
#endif
#ifndef WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_ADHOC_PROFILES
#define WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_ADHOC_PROFILES 0x00000001
#endif

class WlanApi {
public:
    virtual ~WlanApi() = default;

    virtual DWORD OpenHandle(DWORD clientVersion, DWORD* negotiatedVersion, HANDLE* client) = 0;
    virtual DWORD CloseHandle(HANDLE client) = 0;
    virtual DWORD RegisterNotification(HANDLE client, DWORD sources, BOOL ignoreDuplicate,
                                       WLAN_NOTIFICATION_CALLBACK callback, void* context) = 0;
    // On success *data points to *size bytes, to be freed with FreeMemory.
    virtual DWORD QueryInterface(HANDLE client, const GUID& iface, WLAN_INTF_OPCODE opcode,
                                 DWORD* size, void** data) = 0;
    virtual DWORD SetInterface(HANDLE client, const GUID& iface, WLAN_INTF_OPCODE opcode,
                               DWORD size, const void* data) = 0;
    // On success *list is to be freed with FreeMemory.
    virtual DWORD GetAvailableNetworkList(HANDLE client, const GUID& iface, DWORD flags,
                                          WLAN_AVAILABLE_NETWORK_LIST** list) = 0;
    virtual DWORD Connect(HANDLE client, const GUID& iface, const WLAN_CONNECTION_PARAMETERS& params) = 0;
    virtual DWORD Disconnect(HANDLE client, const GUID& iface) = 0;
    virtual void FreeMemory(void* memory) = 0;
};

// The api in force: the system's Native Wifi unless a test installed another.
WlanApi& GetWlanApi();
// Installs `api` (null: the system's again). Only while no other thread uses Native
// Wifi, that is, before the worker starts or after it ended.
void SetWlanApi(WlanApi* api);
