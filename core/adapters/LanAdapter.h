// One IPv4 adapter of the PC (Ethernet or Wi-Fi) with the units found through it and,
// for a Wi-Fi adapter, the networks it sees.
//
// Threads: a plain element of the adapter list, read and written only under that
// list's rules (see AdapterList.h). It makes no library call, and the only lock it
// takes is the settings' (LoadEasyConnect), which comes after the list's in the lock
// order, so the list can change it under its short lock.
#pragma once

#include "core/device/AvailableNetwork.h"
#include "core/device/DeviceRecords.h"
#include "core/device/DeviceServer.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The Native Wifi work that marking a device connected or disconnected calls for.
// The adapter decides it under the list's lock; the list carries it out after letting
// go of the lock (RunWifiTuning) and hands the values read back to the adapter.
struct WifiTuning {
    enum class Step { None, Tune, Restore };
    Step step = Step::None;
    GUID interfaceGuid{};
    // Tune: read the values to give back later before changing them. Not when the
    // adapter is still tuned from before: what it reads now are our own settings.
    bool save = false;
    // Restore: the values to give back. Tune with save: the values read.
    uint32_t backgroundScan = 0;
    uint32_t mediaStreaming = 0;
    bool backgroundScanSaved = false;
    bool mediaStreamingSaved = false;
};

class CLanAdapter {
public:
    std::wstring name;
    std::wstring description;
    // Empty when not connected or not wireless.
    std::wstring currentProfile;
    // The easy-connection network chosen for this adapter; empty when none.
    std::wstring easyConnectProfile;
    // The profile in force before easy connection switched the adapter.
    std::wstring previousProfile;
    GUID interfaceGuid{};
    // First unicast IPv4 address, network byte order; 0 when none.
    uint32_t ipAddress = 0;
    // 1 when the adapter answered the Wi-Fi interface query.
    int isWireless = 0;
    // 0 to 100; 0 when not connected.
    int signalQuality = 0;
    // 1 when the adapter is connected but Windows withheld the network's name for want
    // of the user's location consent: `currentProfile` is then empty all the same.
    int connectedNameWithheld = 0;
    // Mark flag of the adapter merge.
    int present = 0;
    std::vector<CDeviceServer> servers;
    // The adapter's own background-scan and media-streaming values, read when its
    // first device was connected; valid while the matching ...Saved flag is set.
    uint32_t savedBackgroundScan = 0;
    uint32_t savedMediaStreaming = 0;
    // 1 while easy connection has switched this adapter.
    int easyConnectActive = 0;
    // Visible networks, the current one first.
    std::vector<CAvailableNetwork> networks;
    // 1 when the last scan was refused for want of the user's location consent:
    // `networks` then holds what an earlier scan saw, if anything.
    int networksDenied = 0;
    // Set from the first connected device until the values are given back. While set,
    // a new first device does not read the values again (a device lost without a
    // disconnect leaves the adapter tuned).
    int tuned = 0;
    bool backgroundScanSaved = false;
    bool mediaStreamingSaved = false;

    CLanAdapter() = default;

    // Same adapter: name, description and easyConnectProfile equal (exact) and the
    // same interfaceGuid. A changed easy-connection profile so makes a new adapter.
    bool operator==(const CLanAdapter& other) const;

    // The unit merge on `servers`. The element is valid until `servers` next changes.
    CDeviceServer* Update(const ServerRecord& record);
    // True when a device of any unit of this adapter is marked connected.
    bool HasConnectedDevice() const;
    // Marks (flag 1) or unmarks (0) the device and its interface chain, and returns the
    // Wi-Fi work this calls for: tuning on the adapter's first connected device,
    // restoring the values saved when the last one is disconnected. The indices come
    // from the row mapping and are valid.
    WifiTuning SetDeviceConnected(int flag, size_t unitIndex, size_t deviceIndex);
    // Keeps the values that a tuning read (those it could read), while still tuned.
    void TakeSavedValues(const WifiTuning& done);
    // The network merge (one entry of a visible-network listing) and, with null, the
    // sweep that follows the listing and puts the current network first.
    void UpdateNetwork(const CAvailableNetwork* network);
    // easyConnectProfile := the network of the first settings pair naming this adapter.
    void LoadEasyConnect();

    std::wstring GetName() const { return name; }
    std::wstring GetDescription() const { return description; }
    std::wstring GetCurrentProfile() const { return currentProfile; }
    std::wstring GetEasyConnectProfile() const { return easyConnectProfile; }
    std::wstring GetPreviousProfile() const { return previousProfile; }
};
