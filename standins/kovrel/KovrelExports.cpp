// The seven exports of the stand-in library; each enters the one simulated world.
#include "core/kovrel/KovrelExports.h"

#include "standins/kovrel/SimulatedWorld.h"

using kovrel::SimulatedWorld;

BOOL WINAPI Kovrel_SearchServers(const DWORD* broadcastAddresses, DWORD addressCount, void* buffer, DWORD bufferSize,
                                 DWORD* reserved, DWORD* recordCount) {
    return SimulatedWorld::Instance().SearchServers(broadcastAddresses, addressCount, buffer, bufferSize, reserved,
                                                    recordCount);
}

BOOL WINAPI Kovrel_GetDeviceList(DWORD unitAddress, void* buffer, DWORD bufferSize, DWORD* reserved,
                                 DWORD* recordCount) {
    return SimulatedWorld::Instance().GetDeviceList(unitAddress, buffer, bufferSize, reserved, recordCount);
}

int WINAPI Kovrel_GetDeviceStatus(DWORD unitAddress, const void* device) {
    return SimulatedWorld::Instance().GetDeviceStatus(unitAddress, device);
}

BOOL WINAPI Kovrel_SetCookie(DWORD cookie) { return SimulatedWorld::Instance().SetCookie(cookie); }

BOOL WINAPI Kovrel_ConnectDevice(DWORD unitAddress, const void* server, const void* device, DWORD) {
    return SimulatedWorld::Instance().ConnectDevice(unitAddress, server, device);
}

BOOL WINAPI Kovrel_DisconnectDevice(DWORD unitAddress, const void* server, const void* device) {
    return SimulatedWorld::Instance().DisconnectDevice(unitAddress, server, device);
}

BOOL WINAPI Kovrel_GetUnitWlanInfo(DWORD unitAddress, char* text, DWORD size) {
    return SimulatedWorld::Instance().GetUnitWlanInfo(unitAddress, text, size);
}
