// The Kovrel USB-over-IP library's exports, imported by ordinal only (see Kovrel.def
// of the stand-in). Addresses are IPv4 values in network byte order. The library
// reads `server` and `device` as the records at the start of the elements passed.
#pragma once

#include <windows.h>

#ifdef KOVREL_BUILDING_LIBRARY
#define KOVREL_API extern "C" __declspec(dllexport)
#else
#define KOVREL_API extern "C" __declspec(dllimport)
#endif

// Ordinal 1: directed-broadcast search. Fills `buffer` with `*recordCount` ServerRecords.
KOVREL_API BOOL WINAPI Kovrel_SearchServers(const DWORD* broadcastAddresses, DWORD addressCount, void* buffer,
                                            DWORD bufferSize, DWORD* reserved, DWORD* recordCount);
// Ordinal 2: a unit's USB device interfaces as `*recordCount` UsbDeviceRecords.
KOVREL_API BOOL WINAPI Kovrel_GetDeviceList(DWORD unitAddress, void* buffer, DWORD bufferSize, DWORD* reserved,
                                            DWORD* recordCount);
// Ordinal 5: the device's status (1 able to connect, 2 ours, 3 another user's, 4 network error).
KOVREL_API int WINAPI Kovrel_GetDeviceStatus(DWORD unitAddress, const void* device);
// Ordinal 7: the search cookie, once before the first search.
KOVREL_API BOOL WINAPI Kovrel_SetCookie(DWORD cookie);
// Ordinal 8: connects one interface of a device to this PC.
KOVREL_API BOOL WINAPI Kovrel_ConnectDevice(DWORD unitAddress, const void* server, const void* device, DWORD flags);
// Ordinal 9: disconnects one interface.
KOVREL_API BOOL WINAPI Kovrel_DisconnectDevice(DWORD unitAddress, const void* server, const void* device);
// Ordinal 11: the unit's Wi-Fi state as "WLANMODE=..\n\rMAINCHAN=..\n\rSUBCHAN=..\n\rRSSI=..".
KOVREL_API BOOL WINAPI Kovrel_GetUnitWlanInfo(DWORD unitAddress, char* text, DWORD size);
