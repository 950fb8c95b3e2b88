// Thin binding to the Kovrel library: fixed-size buffers, counts clamped to what the
// buffers hold, element pointers handed over as the library expects them.
//
// Every call but SetCookie is made on the worker thread. The binding keeps no state and
// takes no lock; callers must not hold the adapter list's Lock() across a call (the
// worker's DataLock may be held: its poll calls the library under it). The library reads
// the records at the start of the elements passed, during the call only, so a copy of an
// element taken under Lock() serves as well as the element itself.
#pragma once

#include "core/device/DeviceRecords.h"
#include "core/device/DeviceServer.h"
#include "core/device/UsbDevice.h"
#include "core/kovrel/KovrelExports.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

// The library's entry points. The program binds the imports linked at load time;
// tests put functions of their own in their place.
struct KovrelImports {
    decltype(&Kovrel_SearchServers) searchServers;
    decltype(&Kovrel_GetDeviceList) getDeviceList;
    decltype(&Kovrel_GetDeviceStatus) getDeviceStatus;
    decltype(&Kovrel_SetCookie) setCookie;
    decltype(&Kovrel_ConnectDevice) connectDevice;
    decltype(&Kovrel_DisconnectDevice) disconnectDevice;
    decltype(&Kovrel_GetUnitWlanInfo) getUnitWlanInfo;
};

class KovrelLibrary {
public:
    static constexpr DWORD kSearchCookie = 7269;
    static constexpr DWORD kServerBufferSize = 336;
    static constexpr DWORD kDeviceBufferSize = 1984;
    static constexpr DWORD kWlanInfoSize = 200;
    static constexpr size_t kMaxServerRecords = kServerBufferSize / sizeof(ServerRecord);
    static constexpr size_t kMaxDeviceRecords = kDeviceBufferSize / sizeof(UsbDeviceRecord);
    static_assert(kMaxServerRecords == 8 && kMaxServerRecords * sizeof(ServerRecord) == kServerBufferSize);
    static_assert(kMaxDeviceRecords == 16 && kMaxDeviceRecords * sizeof(UsbDeviceRecord) == kDeviceBufferSize);

    // The imports of Kovrel.dll.
    static const KovrelImports& Linked();

    explicit KovrelLibrary(const KovrelImports& imports = Linked()) : imports_(imports) {}

    // Hands over the search cookie; to be called once before the first search.
    void SetCookie() const;

    // Directed-broadcast search. On success `records` holds what the library delivered,
    // at most kMaxServerRecords of them whatever count it reports; on failure it is empty.
    bool SearchServers(std::span<const DWORD> broadcastAddresses, std::vector<ServerRecord>& records) const;

    // The unit's USB device interfaces, at most kMaxDeviceRecords; empty on failure.
    bool GetDeviceList(const CDeviceServer& unit, std::vector<UsbDeviceRecord>& records) const;

    // STATUS_* value, or whatever else the library answers.
    int GetDeviceStatus(const CDeviceServer& unit, const CUsbDevice& device) const;

    // One interface.
    bool ConnectInterface(const CDeviceServer& unit, const CUsbDevice& iface) const;
    bool DisconnectInterface(const CDeviceServer& unit, const CUsbDevice& iface) const;

    // Every interface of a device's chain, head first, stopping at the first that fails.
    // Interfaces done before a failure stay done. True when all succeeded.
    bool DisconnectDevice(const CDeviceServer& unit, const CUsbDevice& head) const;
    // The same for a connect, which also ends before an interface when `mayGoOn` (may be
    // empty) says no more may start; `connected` (may be null) receives how many of the
    // chain's first interfaces it connected.
    bool ConnectDevice(const CDeviceServer& unit, const CUsbDevice& head,
                       const std::function<bool()>& mayGoOn = {}, int* connected = nullptr) const;

    // The unit's Wi-Fi state text, at most kWlanInfoSize - 1 characters even when the
    // library leaves its buffer unterminated; empty on failure.
    bool GetUnitWlanInfo(const CDeviceServer& unit, std::string& text) const;

private:
    KovrelImports imports_;
};
