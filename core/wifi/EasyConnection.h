// Easy connection: switching every wireless adapter that has an easy-connection
// network to it, and later back to the network it had before.
//
// This is the work of the worker's two easy-connection commands; the worker owns one
// object and hands it its DataLock. The switch of one adapter connects it by profile
// and then waits, re-reading the adapters now and then, until it reports a new
// current network or the wait's limit passes.
//
// Threads: runs on the worker only. The adapter list is read only while DataLock is
// held (the user interface changes it only under DataLock) and changed only under the
// list's own lock as well; neither is held across a sleep or a message box. The
// switch finds its adapter again by interface GUID after every re-read, since a
// re-read may add, remove or move adapters.
#pragma once

#include "core/wifi/WlanClient.h"

#include <windows.h>

#include <string>

// How the switch waits for the new network: `steps` sleeps of `stepMs`, each followed
// by a re-read of the adapters. An adapter that has not reached another network after
// half a minute is taken as not switched.
struct SwitchWait {
    DWORD stepMs = 1000;
    unsigned steps = 30;
};

class EasyConnection {
public:
    // Message string ids of the application's string table (one "%s": the network).
    static constexpr UINT kCannotConnectText = 2400;
    static constexpr UINT kCannotDetectText = 2401;
    // In place of kCannotDetectText when Windows refused the adapter's network list for
    // want of location access (no "%s"): the easy-connection page's own text.
    static constexpr UINT kLocationAccessText = 1402;

    // `dataLock` is the worker's DataLock semaphore (count 1). The operations take it
    // themselves, a pass at a time; the caller must not hold it (a semaphore does not
    // let its holder in twice) nor the adapter list's Lock().
    EasyConnection(CWlanClient& client, HANDLE dataLock, SwitchWait wait = {})
        : client_(client), dataLock_(dataLock), wait_(wait) {}

    // Switches each wireless adapter whose easy-connection network is set and not in
    // force; a switched adapter remembers its network before and counts as switched.
    // The result of the last switch tried, 0 when none was tried.
    int ApplyEasyConnection();
    // Switches each switched adapter back to its network before. The result of the
    // last switch tried, 0 when none was tried.
    int CancelEasyConnection();

    // Switches the adapter with this interface GUID to `network` (an SSID text; empty:
    // disconnect, which counts as success). False when the adapter does not see the
    // network (or may not list networks) or the connect is refused (both shown to the user in a message box), or
    // when the adapter does not end up on it within the wait.
    BOOL SwitchProfile(const GUID& adapter, const std::wstring& network);

private:
    enum class Mode { Apply, Cancel };
    int SwitchAll(Mode mode);
    void RereadAdapters(BOOL scan);

    CWlanClient& client_;
    HANDLE dataLock_;
    SwitchWait wait_;
};
