// A model of the Native Wifi service, for tests and Tandrel's test program: one or
// more Wi-Fi interfaces with their state, current connection, tuning values and
// visible networks, a connect that takes effect after a few state queries, and
// failures on demand.
//
// Calls that end the process on a PC without the real service (set, connect,
// disconnect on an interface the service does not know, or whose state it cannot
// tell) are reported as faults (FakeFaults.h) and counted in `fatalCalls`.
//
// Threads: one thread at a time, as the core calls Native Wifi (the user interface
// opens and closes the client while the worker is not running; the worker does the rest).
#pragma once

#include "base/Seam.h"
#include "core/wifi/WlanApi.h"
#include "standins/madeuppc/FakeFaults.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

struct FakeNetwork {
    std::wstring profileName;
    std::string ssid;
    // Overrides the SSID length reported (to model lengths above 32) when not negative.
    int ssidLength = -1;
    DOT11_BSS_TYPE bssType = dot11_BSS_type_infrastructure;
    ULONG signalQuality = 50;
};

struct FakeWlanInterface {
    GUID guid{};
    WLAN_INTERFACE_STATE state = wlan_interface_state_disconnected;
    // State inside the current-connection record (normally the interface's state).
    WLAN_INTERFACE_STATE connectionState = wlan_interface_state_connected;
    std::wstring profile;
    // Makes the current profile fill all 256 characters of the record, unterminated.
    bool unterminatedProfile = false;
    ULONG signalQuality = 0;
    DWORD backgroundScan = 1;
    DWORD mediaStreaming = 0;
    std::vector<FakeNetwork> networks;

    // Failures on demand (0: the call succeeds).
    DWORD stateQueryError = 0;
    DWORD connectionQueryError = 0;
    DWORD backgroundScanQueryError = 0;
    DWORD mediaStreamingQueryError = 0;
    DWORD backgroundScanSetError = 0;
    DWORD mediaStreamingSetError = 0;
    DWORD networkListError = 0;
    DWORD connectError = 0;
    // A value query that succeeds without data.
    bool queriesReturnNoData = false;

    // A connect takes effect at this state query after it (1 = the next one); until
    // then the old connection stays current. With `connectLandsOn` set the interface
    // ends up on that profile instead; with `connectNeverCompletes` it stays as it was.
    int connectDelay = 2;
    std::wstring connectLandsOn;
    bool connectNeverCompletes = false;

    // Pending connect.
    std::wstring pendingProfile;
    int pendingQueries = -1;
};

class FakeWlanApi : public WlanApi {
public:
    std::vector<FakeWlanInterface> interfaces;
    DWORD openError = 0;
    bool open = false;
    DWORD registeredSources = 0;
    int registrations = 0;
    int fatalCalls = 0;
    // One line per set, connect and disconnect: "set 2 0", "connect <profile>", "disconnect".
    std::vector<std::wstring> writes;
    int stateQueries = 0;
    int networkListCalls = 0;

    FakeWlanInterface& Add(const GUID& guid) {
        interfaces.push_back({});
        interfaces.back().guid = guid;
        return interfaces.back();
    }
    FakeWlanInterface* Find(const GUID& guid) {
        for (auto& i : interfaces)
            if (IsEqualGUID(i.guid, guid)) return &i;
        return nullptr;
    }
    // Any non-null value works: nothing but the fake reads it.
    HANDLE Handle() const { return const_cast<FakeWlanApi*>(this); }
    int OutstandingMemory() const { return static_cast<int>(memory_.size()); }

    DWORD OpenHandle(DWORD clientVersion, DWORD* negotiatedVersion, HANDLE* client) override {
        if (openError) return openError;
        CheckFake(clientVersion == 2, "WlanOpenHandle with client version %u", clientVersion);
        *negotiatedVersion = 2;
        *client = Handle();
        open = true;
        return ERROR_SUCCESS;
    }
    DWORD CloseHandle(HANDLE client) override {
        if (!Valid(client)) return ERROR_INVALID_HANDLE;
        open = false;
        return ERROR_SUCCESS;
    }
    DWORD RegisterNotification(HANDLE client, DWORD sources, BOOL, WLAN_NOTIFICATION_CALLBACK, void*) override {
        if (!Valid(client)) return ERROR_INVALID_HANDLE;
        registeredSources = sources;
        ++registrations;
        return ERROR_SUCCESS;
    }
    DWORD QueryInterface(HANDLE client, const GUID& guid, WLAN_INTF_OPCODE opcode, DWORD* size,
                         void** data) override {
        if (!Valid(client)) return ERROR_INVALID_HANDLE;
        FakeWlanInterface* i = Find(guid);
        if (!i) return ERROR_NOT_FOUND;
        switch (opcode) {
        case wlan_intf_opcode_interface_state:
            ++stateQueries;
            if (i->stateQueryError) return i->stateQueryError;
            Advance(*i);
            return Value(*i, static_cast<DWORD>(i->state), size, data);
        case wlan_intf_opcode_current_connection: {
            if (i->connectionQueryError) return i->connectionQueryError;
            auto* a = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(Allocate(sizeof(WLAN_CONNECTION_ATTRIBUTES)));
            a->isState = i->connectionState;
            a->wlanConnectionMode = wlan_connection_mode_profile;
            if (i->unterminatedProfile) {
                for (auto& c : a->strProfileName) c = L'P';
            } else {
                wcsncpy(a->strProfileName, i->profile.c_str(), 255);
            }
            a->wlanAssociationAttributes.wlanSignalQuality = i->signalQuality;
            *size = sizeof(*a);
            *data = a;
            return ERROR_SUCCESS;
        }
        case wlan_intf_opcode_background_scan_enabled:
            if (i->backgroundScanQueryError) return i->backgroundScanQueryError;
            return Value(*i, i->backgroundScan, size, data);
        case wlan_intf_opcode_media_streaming_mode:
            if (i->mediaStreamingQueryError) return i->mediaStreamingQueryError;
            return Value(*i, i->mediaStreaming, size, data);
        default:
            ReportFakeFault(base::Format("unexpected query opcode %d", opcode));
            return ERROR_NOT_SUPPORTED;
        }
    }
    DWORD SetInterface(HANDLE client, const GUID& guid, WLAN_INTF_OPCODE opcode, DWORD size,
                       const void* data) override {
        FakeWlanInterface* i = Known(client, guid, L"set");
        if (!i) return ERROR_INVALID_HANDLE;
        CheckFake(size == 4, "WlanSetInterface with %u bytes", size);
        DWORD value;
        std::memcpy(&value, data, sizeof(value));
        writes.push_back(L"set " + std::to_wstring(opcode) + L" " + std::to_wstring(value));
        if (opcode == wlan_intf_opcode_background_scan_enabled) {
            if (i->backgroundScanSetError) return i->backgroundScanSetError;
            i->backgroundScan = value;
        } else if (opcode == wlan_intf_opcode_media_streaming_mode) {
            if (i->mediaStreamingSetError) return i->mediaStreamingSetError;
            i->mediaStreaming = value;
        } else {
            ReportFakeFault(base::Format("unexpected set opcode %d", opcode));
        }
        return ERROR_SUCCESS;
    }
    DWORD GetAvailableNetworkList(HANDLE client, const GUID& guid, DWORD flags,
                                  WLAN_AVAILABLE_NETWORK_LIST** list) override {
        ++networkListCalls;
        if (!Valid(client)) return ERROR_INVALID_HANDLE;
        FakeWlanInterface* i = Find(guid);
        if (!i) return ERROR_NOT_FOUND;
        if (i->networkListError) return i->networkListError;
        CheckFake(flags == 1, "WlanGetAvailableNetworkList with flags %u", flags);
        size_t n = i->networks.size();
        size_t bytes = offsetof(WLAN_AVAILABLE_NETWORK_LIST, Network) + (n ? n : 1) * sizeof(WLAN_AVAILABLE_NETWORK);
        auto* l = static_cast<WLAN_AVAILABLE_NETWORK_LIST*>(Allocate(bytes));
        l->dwNumberOfItems = static_cast<DWORD>(n);
        for (size_t k = 0; k < n; ++k) {
            const FakeNetwork& f = i->networks[k];
            WLAN_AVAILABLE_NETWORK& e = l->Network[k];
            wcsncpy(e.strProfileName, f.profileName.c_str(), 255);
            std::memcpy(e.dot11Ssid.ucSSID, f.ssid.data(), f.ssid.size() < 32 ? f.ssid.size() : 32);
            e.dot11Ssid.uSSIDLength = f.ssidLength >= 0 ? f.ssidLength : static_cast<ULONG>(f.ssid.size());
            e.dot11BssType = f.bssType;
            e.wlanSignalQuality = f.signalQuality;
        }
        *list = l;
        return ERROR_SUCCESS;
    }
    DWORD Connect(HANDLE client, const GUID& guid, const WLAN_CONNECTION_PARAMETERS& params) override {
        FakeWlanInterface* i = Known(client, guid, L"connect");
        if (!i) return ERROR_INVALID_HANDLE;
        CheckFake(params.wlanConnectionMode == wlan_connection_mode_profile, "WlanConnect in mode %d",
                  params.wlanConnectionMode);
        CheckFake(params.pDesiredBssidList == nullptr, "WlanConnect with a BSSID list");
        CheckFake(params.dwFlags == 0, "WlanConnect with flags %u", params.dwFlags);
        std::wstring profile = params.strProfile ? params.strProfile : L"";
        writes.push_back(L"connect " + profile);
        if (i->connectError) return i->connectError;
        if (!i->connectNeverCompletes) {
            i->pendingProfile = i->connectLandsOn.empty() ? profile : i->connectLandsOn;
            i->pendingQueries = i->connectDelay;
        }
        return ERROR_SUCCESS;
    }
    DWORD Disconnect(HANDLE client, const GUID& guid) override {
        FakeWlanInterface* i = Known(client, guid, L"disconnect");
        if (!i) return ERROR_INVALID_HANDLE;
        writes.push_back(L"disconnect");
        i->state = wlan_interface_state_disconnected;
        i->profile.clear();
        i->signalQuality = 0;
        return ERROR_SUCCESS;
    }
    void FreeMemory(void* memory) override {
        CheckFake(memory_.erase(memory) == 1, "freeing memory the fake did not hand out");
        std::free(memory);
    }

private:
    bool Valid(HANDLE client) const { return open && client == Handle(); }
    FakeWlanInterface* Known(HANDLE client, const GUID& guid, const wchar_t* what) {
        FakeWlanInterface* i = Find(guid);
        if (!i || i->stateQueryError) {
            ++fatalCalls;
            ReportFakeFault(base::Format("a %s on an interface the service does not know ends the process", what));
            return nullptr;
        }
        return Valid(client) ? i : nullptr;
    }
    void* Allocate(size_t bytes) {
        void* p = std::calloc(1, bytes);
        memory_.insert(p);
        return p;
    }
    DWORD Value(const FakeWlanInterface& i, DWORD value, DWORD* size, void** data) {
        if (i.queriesReturnNoData) {
            *size = 0;
            *data = nullptr;
            return ERROR_SUCCESS;
        }
        auto* p = static_cast<DWORD*>(Allocate(sizeof(DWORD)));
        *p = value;
        *size = sizeof(DWORD);
        *data = p;
        return ERROR_SUCCESS;
    }
    static void Advance(FakeWlanInterface& i) {
        if (i.pendingQueries < 0) return;
        if (--i.pendingQueries > 0) return;
        i.pendingQueries = -1;
        i.state = wlan_interface_state_connected;
        i.profile = i.pendingProfile;
        i.signalQuality = 80;
    }

    std::set<void*> memory_;
};

// Installs a fake for the lifetime of the guard.
using ScopedWlanApi = base::ScopedSeam<WlanApi, &SetWlanApi>;
