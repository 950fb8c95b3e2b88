// The stand-in library's search and device-list calls as the program makes them, with
// its buffer sizes, returning the records delivered.
#pragma once

#include "core/device/DeviceRecords.h"
#include "core/kovrel/KovrelExports.h"
#include "tests/standins/kovrel/ScenarioFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

inline constexpr DWORD kUnitBufferSize = 336;
inline constexpr DWORD kDeviceBufferSize = 1984;

inline DWORD IpOf(const ServerRecord& r) {
    DWORD v;
    std::memcpy(&v, r.ipAddress, 4);
    return v;
}

inline std::vector<ServerRecord> Search(std::vector<DWORD> broadcasts) {
    std::vector<unsigned char> buf(kUnitBufferSize);
    DWORD reserved = 0xFFFFFFFF, count = 0xFFFFFFFF;
    if (!Kovrel_SearchServers(broadcasts.data(), static_cast<DWORD>(broadcasts.size()), buf.data(), kUnitBufferSize,
                              &reserved, &count)) {
        ADD_FAILURE() << "search failed";
        return {};
    }
    std::vector<ServerRecord> out(std::min<DWORD>(count, kUnitBufferSize / sizeof(ServerRecord)));
    std::memcpy(out.data(), buf.data(), out.size() * sizeof(ServerRecord));
    return out;
}

inline std::vector<UsbDeviceRecord> Devices(DWORD unit) {
    std::vector<unsigned char> buf(kDeviceBufferSize);
    DWORD reserved = 0, count = 0;
    if (!Kovrel_GetDeviceList(unit, buf.data(), kDeviceBufferSize, &reserved, &count)) {
        ADD_FAILURE() << "device list failed";
        return {};
    }
    std::vector<UsbDeviceRecord> out(std::min<DWORD>(count, kDeviceBufferSize / sizeof(UsbDeviceRecord)));
    std::memcpy(out.data(), buf.data(), out.size() * sizeof(UsbDeviceRecord));
    return out;
}

// The record of the unit at `address`, as a search of the test scenarios' networks finds it.
inline ServerRecord UnitRecord(DWORD address) {
    for (const ServerRecord& r : Search({Ip(255, 255, 255, 255), Ip(192, 168, 1, 255), Ip(10, 0, 0, 255)})) {
        if (IpOf(r) == address) return r;
    }
    ADD_FAILURE() << "unit not found";
    return {};
}
