// One Wi-Fi network visible to a wireless adapter.
//
// Threads: an element takes no lock of its own; it lives in the adapter list and is
// reached under that list's rules (core/adapters/AdapterList.h): every change and every
// user-interface read under the list's Lock(); the worker may read without it while it
// holds DataLock.
#pragma once

#include <windows.h>
#include <wlanapi.h>

#include <cstdint>
#include <string>

class CAvailableNetwork {
public:
    DOT11_SSID ssid{};
    DOT11_BSS_TYPE bssType{};
    // Empty when the network has no profile.
    std::wstring profileName;
    std::wstring ssidText;
    // 0 to 100.
    uint32_t signalQuality = 0;
    // Mark flag of the network merge.
    int present = 0;

    std::wstring GetSsidText() const { return ssidText; }
};
