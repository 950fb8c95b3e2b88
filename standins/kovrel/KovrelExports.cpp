// Placeholder exports until the simulated world exists: every call fails.
#include "core/kovrel/KovrelExports.h"

BOOL WINAPI Kovrel_SearchServers(const DWORD*, DWORD, void*, DWORD, DWORD*, DWORD* recordCount) {
    if (recordCount) *recordCount = 0;
    return FALSE;
}
BOOL WINAPI Kovrel_GetDeviceList(DWORD, void*, DWORD, DWORD*, DWORD* recordCount) {
    if (recordCount) *recordCount = 0;
    return FALSE;
}
int WINAPI Kovrel_GetDeviceStatus(DWORD, const void*) { return 4; }
BOOL WINAPI Kovrel_SetCookie(DWORD) { return FALSE; }
BOOL WINAPI Kovrel_ConnectDevice(DWORD, const void*, const void*, DWORD) { return FALSE; }
BOOL WINAPI Kovrel_DisconnectDevice(DWORD, const void*, const void*) { return FALSE; }
BOOL WINAPI Kovrel_GetUnitWlanInfo(DWORD, char* text, DWORD size) {
    if (text && size) text[0] = 0;
    return FALSE;
}
