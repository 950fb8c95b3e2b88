#include "core/worker/BroadcastList.h"

#include "core/net/NetworkApi.h"
#include "core/settings/AppSettings.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

std::vector<DWORD> BuildBroadcastList(std::span<const MIB_IPADDRROW> addressTable, bool broadcastEnable,
                                      std::span<const uint32_t> configured) {
    const DWORD loopback = htonl(INADDR_LOOPBACK);
    std::vector<DWORD> list;
    list.reserve(kMaxBroadcastAddresses);
    for (const MIB_IPADDRROW& row : addressTable) {
        if (list.size() == kMaxBroadcastAddresses) return list;
        if ((row.wType & (MIB_IPADDR_PRIMARY | MIB_IPADDR_DYNAMIC)) == 0 || row.dwAddr == loopback) continue;
        list.push_back(row.dwAddr | ~row.dwMask);
    }
    if (!broadcastEnable) return list;
    for (uint32_t address : configured) {
        if (list.size() == kMaxBroadcastAddresses) break;
        list.push_back(address);
    }
    return list;
}

std::vector<DWORD> ReadBroadcastList() {
    std::vector<MIB_IPADDRROW> rows;
    ULONG size = 0;
    if (GetNetworkApi().GetIpAddrTable(nullptr, &size, FALSE) == ERROR_INSUFFICIENT_BUFFER && size >= sizeof(DWORD)) {
        std::vector<uint8_t> buffer(size);
        auto* table = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data());
        if (GetNetworkApi().GetIpAddrTable(table, &size, FALSE) == NO_ERROR) {
            // The count may not promise more rows than the buffer holds.
            const size_t fits = (buffer.size() - offsetof(MIB_IPADDRTABLE, table)) / sizeof(MIB_IPADDRROW);
            rows.assign(table->table, table->table + std::min<size_t>(table->dwNumEntries, fits));
        }
    }
    AppSettings& settings = AppSettings::GetInstance();
    const bool enable = settings.isBroadcastEnable.load() != 0;
    std::vector<uint32_t> configured;
    if (enable) {
        std::lock_guard<std::recursive_mutex> hold(settings.Lock());
        configured = settings.BroadcastAddress;
    }
    return BuildBroadcastList(rows, enable, configured);
}
