// Tandrel's one client of the Native Wifi service: the client handle, and the small
// Wi-Fi and routing services that the adapter list and the worker use.
//
// Native Wifi is reached through GetWlanApi(), the adapter tables and sockets through
// GetNetworkApi(). A set, connect or disconnect is only made on an interface whose
// state query succeeds: on a wired adapter such a call fails anyway, and some Native
// Wifi implementations end the process instead of failing.
//
// Threads: opened by the user-interface thread before the worker starts and closed at
// process exit after it ended; in between only the worker calls it. The handle is
// atomic all the same, since the two threads meet at it.
#pragma once

#include "core/device/AvailableNetwork.h"
#include "core/wifi/WlanApi.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CLanAdapter;

class CWlanClient {
public:
    // The process-wide client, created on first use (handle not yet open) and closed
    // and destroyed at process exit.
    static CWlanClient& GetInstance();

    CWlanClient() = default;
    ~CWlanClient();
    CWlanClient(const CWlanClient&) = delete;
    CWlanClient& operator=(const CWlanClient&) = delete;

    // Opens the client handle (client version 2) and registers for every notification
    // source with a callback that does nothing; starts Windows Sockets 2.0 whatever the
    // Wi-Fi result, so units stay reachable on a PC without the Wi-Fi service. Returns
    // 1, or 0 when the handle could not be opened ("WlanOpenHandle failed with error: %u"
    // on the standard output); every Native Wifi call then fails and every adapter is
    // read as wired.
    BOOL Open();
    // Cancels the notification registration and closes the handle; nothing when not open.
    void Close();
    bool IsOpen() const { return handle_.load() != nullptr; }

    // The local IPv4 address (network order) that reaches `unitAddress` (network order):
    // the host's only address, or with several the one a UDP socket towards the unit's
    // port 7 is bound to (the host's last address when that cannot be learnt). 0 when
    // the host name or its IPv4 addresses cannot be read.
    uint32_t GetLocalAddressFor(uint32_t unitAddress);

    // Reads the interface's background-scan and then its media-streaming value. An out
    // value is written only when its query succeeded with a value; the second query is
    // not made after a failed first.
    void SaveInterfaceSettings(const GUID& iface, uint32_t& backgroundScan, uint32_t& mediaStreaming);
    // Writes saved values back, as the tuning switches of the settings allow: a saved
    // background scan of 0 is not written while isBGScanOffDisable is on, a saved media
    // streaming of 1 not while isMStreamingOnDisable is on. A failed write ends it.
    void RestoreInterfaceSettings(const GUID& iface, uint32_t backgroundScan, uint32_t mediaStreaming);
    // The same, with the two switches given.
    void RestoreInterfaceSettings(const GUID& iface, uint32_t backgroundScan, uint32_t mediaStreaming,
                                  bool backgroundScanOffDisabled, bool mediaStreamingOnDisabled);

    // WlanSetInterface with a 4-byte value (background scan or media streaming).
    // ERROR_SUCCESS, or the error of the set or of the interface's state query.
    DWORD SetInterfaceValue(const GUID& iface, WLAN_INTF_OPCODE opcode, uint32_t value);
    // WlanConnect in profile mode with the network's profile name, SSID and BSS type,
    // no BSSID list, no flags. ERROR_SUCCESS or an error.
    DWORD ConnectProfile(const GUID& iface, const std::wstring& profileName, const DOT11_SSID& ssid,
                         DOT11_BSS_TYPE bssType);
    // WlanDisconnect. ERROR_SUCCESS or an error.
    DWORD Disconnect(const GUID& iface);

    // Re-reads the PC's Ethernet and Wi-Fi adapters into the adapter list (merge, then
    // sweep), their Wi-Fi state, and with `scan` also the networks each one sees.
    // TRUE when the list changed. The worker calls it holding its DataLock and not the
    // list's Lock(): the merges take that lock themselves, after every Native Wifi call.
    BOOL QueryCurrentCondition(BOOL scan);

private:
    // Query of a 4-byte value: the query's result; `value` is written only on success
    // with at least 4 bytes returned.
    DWORD QueryValue(const GUID& iface, WLAN_INTF_OPCODE opcode, uint32_t& value, bool& returned);
    // ERROR_SUCCESS when the interface answers its state query, that is, when Native
    // Wifi knows it; else the query's error.
    DWORD CheckInterface(const GUID& iface);
    // Wi-Fi state of a scanned adapter: wireless when its interface state can be read,
    // with the current profile and signal when its connection can be too.
    void ReadWlanState(CLanAdapter& adapter);
    // The networks the interface sees: ERROR_SUCCESS, or the error of the listing.
    DWORD ReadNetworks(const GUID& iface, std::vector<CAvailableNetwork>& networks);

    std::atomic<HANDLE> handle_{nullptr};
};
