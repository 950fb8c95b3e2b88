// The stand-in library's one world object. Every export enters it; it re-reads the
// scenario when its source changed and answers from it as a unit would.
#pragma once

#include "standins/kovrel/Scenario.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace kovrel {

// Where the scenario comes from, and the file's stamp when it was read: the world is
// rebuilt whenever the stamp seen at a call differs.
struct ScenarioSource {
    std::wstring path;  // empty: the built-in demo world
    bool exists = false;
    FILETIME lastWrite{};
    ULONGLONG size = 0;

    bool operator==(const ScenarioSource& other) const;
};

class SimulatedWorld {
public:
    static SimulatedWorld& Instance();

    SimulatedWorld() = default;
    SimulatedWorld(const SimulatedWorld&) = delete;
    SimulatedWorld& operator=(const SimulatedWorld&) = delete;

    BOOL SearchServers(const DWORD* broadcasts, DWORD broadcastCount, void* buffer, DWORD bufferSize,
                       DWORD* reserved, DWORD* recordCount);
    BOOL GetDeviceList(DWORD unitAddress, void* buffer, DWORD bufferSize, DWORD* reserved, DWORD* recordCount);
    int GetDeviceStatus(DWORD unitAddress, const void* device);
    BOOL SetCookie(DWORD cookie);
    BOOL ConnectDevice(DWORD unitAddress, const void* server, const void* device);
    BOOL DisconnectDevice(DWORD unitAddress, const void* server, const void* device);
    BOOL GetUnitWlanInfo(DWORD unitAddress, char* text, DWORD size);

private:
    // Sleeps for the call's delay from the scenario, without holding the lock.
    void Delay(Call call);
    // Connect and disconnect: `act` runs under the lock on the interface that `device`
    // names on the unit that `server` names; the call fails without it when there is none.
    BOOL InterfaceCall(Call call, DWORD unitAddress, const void* server, const void* device,
                       bool (*act)(SimInterface&));
    // Both need lock_ held.
    void Refresh();
    SimUnit* UnitForServer(DWORD unitAddress, const void* server);

    // One lock for the world and the call log, held only inside a call: the worker
    // and the user-interface thread of a program may call at the same time.
    std::mutex lock_;
    bool loaded_ = false;
    ScenarioSource source_;
    Scenario scenario_;
};

}  // namespace kovrel
