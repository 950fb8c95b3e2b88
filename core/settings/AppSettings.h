// Tandrel's one settings object: the user's choices, the easy-connection pairs and
// the devices not to connect automatically, kept in the current user's registry
// under Software\Corvell\<program base name>, sections "Config" and "Connect".
//
// Threads. Load, Save, the settings pages and the automatic-connection list
// (nonAutoConnectDeviceName, nonAutoConnectDeviceNumber, the profile) belong to the
// user-interface thread. The worker reads the flags, BroadcastAddress and
// easyConnectList, so:
//  - every flag is an atomic and may be read or written directly from any thread;
//  - BroadcastAddress and easyConnectList are changed only by the user-interface
//    thread and only while it holds Lock(); the worker reads them only under Lock().
//    Being their only writer, the user-interface thread may read them without it;
//  - Lock() is short: no registry or other library call, wait, message box or
//    SendMessage while it is held. It is recursive, so a caller that rebuilds
//    easyConnectList holds it across the emptying and every AddEasyConnect, and the
//    worker never sees a half-built list;
//  - Lock() comes last in the lock order: it may be taken while the adapter list's
//    lock is held, never the other way round (see AdapterList.h).
#pragma once

#include "core/settings/RegistryProfile.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// One easy-connection pair: the Wi-Fi network an adapter switches to.
struct S_EASYCONNECT {
    std::wstring friendlyName;
    std::wstring network;
    bool operator==(const S_EASYCONNECT&) const = default;
};

class AppSettings {
public:
    std::atomic<int> isMinimizeOnBoot{0};
    std::atomic<int> isResident{0};
    std::atomic<int> isCookieNotAvailable{0};
    std::atomic<int> isBGScanOffDisable{0};
    std::atomic<int> isMStreamingOnDisable{0};
    std::atomic<int> isBroadcastEnable{0};
    // The adapters are switched to their easy-connection networks. Never stored.
    std::atomic<int> easyConnectInForce{0};
    // IPv4 addresses in network byte order.
    std::vector<uint32_t> BroadcastAddress;
    std::vector<S_EASYCONNECT> easyConnectList;
    // Product names of the devices that automatic connection skips.
    std::vector<std::wstring> nonAutoConnectDeviceName;
    // The stored count as Load found it; Save writes the list's own size instead.
    int nonAutoConnectDeviceNumber = 0;
    std::atomic<int> isAutoConnectSetting{0};

    // Everything empty and every flag 0 until Load; the profile is the program's own
    // key under the company word "Corvell".
    AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // The process-wide object, created on first use and destroyed at process exit.
    static AppSettings& GetInstance();

    const RegistryProfile& GetProfile() const { return profile_; }
    void SetProfile(RegistryProfile profile) { profile_ = std::move(profile); }

    // Appends what the registry holds to the (fresh) object; a missing value reads as
    // its default. Reports nothing.
    void Load();
    // Writes every stored member. Deletes nothing; a failed write keeps the old value.
    void Save();

    // Exact, case-sensitive comparisons of the whole name.
    bool IsNonAutoConnect(std::wstring_view productName) const;
    void RemoveNonAutoConnect(std::wstring_view productName);

    // Appends a copy of the pair, without looking for an equal one. Takes Lock().
    void AddEasyConnect(std::wstring_view friendlyName, std::wstring_view network);

    std::recursive_mutex& Lock() const { return lock_; }

    // Save never writes more names than this; Load never reads more.
    static constexpr int kMaxNonAutoConnectNames = 65535;

private:
    RegistryProfile profile_;
    mutable std::recursive_mutex lock_;
};
