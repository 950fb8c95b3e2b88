// The main dialog's view of the PC's wireless adapters, copied out of the adapter
// list under its lock, and the adapter box kept in line with it.
#pragma once

#include "core/adapters/AdapterList.h"
#include "framework/ComboBox.h"

#include <string>
#include <vector>

struct WirelessAdapterView {
    std::wstring name;
    std::wstring description;
    // Empty when not connected or when Windows withheld the name.
    std::wstring currentProfile;
    int signalQuality = 0;
    // Connected, but the network's name needs the user's location consent.
    bool connectedNameWithheld = false;
};

// The wireless adapters in list order.
std::vector<WirelessAdapterView> CopyWirelessAdapters(CAdapterList& list);
// The adapter that the adapter box's position `comboIndex` stands for: the
// comboIndex-th wireless adapter, or past the last wireless one the list's last
// adapter (the box may name a position the list no longer has). False for no
// position (-1) or an empty list.
bool CopyAdapterForBox(CAdapterList& list, int comboIndex, WirelessAdapterView& out);
// True when some adapter has an easy-connection profile that is not its current one.
bool CopyEasyConnectPending(CAdapterList& list);

// Brings the box in line with `names`, position by position: an item whose text
// differs (exact comparison) is replaced, missing ones are added at the end, those
// beyond the last name are deleted.
void BringComboInLine(const framework::ComboBox& combo, const std::vector<std::wstring>& names);
