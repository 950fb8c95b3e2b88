// The directed-broadcast addresses a unit search is sent to.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdint>
#include <span>
#include <vector>

constexpr size_t kMaxBroadcastAddresses = 32;

// The adapters' directed broadcasts first (rows typed primary or dynamic, 127.0.0.1
// never), then, when `broadcastEnable`, the configured addresses in order; at most
// kMaxBroadcastAddresses in all, the later ones dropped. Network byte order throughout.
std::vector<DWORD> BuildBroadcastList(std::span<const MIB_IPADDRROW> addressTable, bool broadcastEnable,
                                      std::span<const uint32_t> configured);

// The list for the next search, from this PC's IPv4 address table and the settings.
// A table that cannot be read contributes no adapter entries.
std::vector<DWORD> ReadBroadcastList();
