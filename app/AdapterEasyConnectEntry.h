// The easy-connection page's working record for one wireless adapter: the network the
// user chooses for it and the copy of the adapter the page shows.
//
// The page never keeps an element of the adapter list: the worker may add, remove or
// reorder adapters and their networks at any time. It works on copies, finds the
// adapter again by identity (interface GUID and friendly name) and the chosen network
// by its text, and skips either when it has gone.
#pragma once

#include "core/adapters/AdapterList.h"

#include <windows.h>

#include <string>
#include <vector>

// A visible network as the page lists it.
struct EasyConnectNetwork {
    std::wstring ssidText;
    int signalQuality = 0;
};

// A wireless adapter as the page shows it.
struct EasyConnectAdapter {
    GUID interfaceGuid{};
    std::wstring name;
    std::wstring description;
    // Empty when not connected.
    std::wstring currentProfile;
    std::wstring easyConnectProfile;
    int signalQuality = 0;
    std::vector<EasyConnectNetwork> networks;
    // Windows refused the network list for want of the user's location consent.
    bool networksDenied = false;
    // Connected, but Windows withheld the network's name for the same reason.
    bool connectedNameWithheld = false;
};

struct AdapterEasyConnectEntry {
    // The adapter's easy-connection network when the page was filled; empty when none.
    std::wstring savedNetwork;
    // The chosen network's index in `adapter.networks`: -1 when the saved network is
    // not visible, 0 for an adapter without easy connection.
    int networkIndex = 0;
    // 1: easy connection is used for this adapter.
    int enabled = 0;
    // The adapter as last read; kept as it was when the adapter has left the list since.
    EasyConnectAdapter adapter;
};

// The wireless adapters in list order. Takes the list's lock; the caller holds the
// worker's DataLock, so that no pass of the worker is seen half done.
std::vector<EasyConnectAdapter> CopyEasyConnectAdapters(CAdapterList& list);
// One adapter; under the list's lock.
EasyConnectAdapter CopyEasyConnectAdapter(const CLanAdapter& adapter);

// The entry of an adapter as the page is filled: an adapter with an easy-connection
// network is enabled, its network chosen when visible (the first one of that exact
// text), else -1.
AdapterEasyConnectEntry MakeEasyConnectEntry(EasyConnectAdapter adapter);

// Takes a newer copy of the entry's adapter, keeping the choice: the chosen network (or,
// for an enabled entry without a visible choice, the saved one) is looked for again by
// its text; not found, the index is -1 for an enabled entry and 0 for another.
void RefreshEasyConnectEntry(AdapterEasyConnectEntry& entry, EasyConnectAdapter fresh);

// The text of the chosen network, or null when the index names none.
const std::wstring* ChosenNetwork(const AdapterEasyConnectEntry& entry);

// The list's element for the entry's adapter: same interface GUID and friendly name.
// Null when it has gone. Under the list's lock.
CLanAdapter* FindEntryAdapter(CAdapterList& list, const AdapterEasyConnectEntry& entry);

// Writes the entry's choice into the adapter's easy-connection network: cleared when
// not enabled; the chosen network when the adapter still sees it; left as it is when
// nothing is chosen (the saved network not visible) or the chosen network has gone.
// Under DataLock and the list's lock.
void StoreEasyConnectChoice(const AdapterEasyConnectEntry& entry, CLanAdapter& adapter);
