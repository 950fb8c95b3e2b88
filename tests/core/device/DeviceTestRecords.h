// Record builders for the device model tests. Texts are copied into their fields
// without a terminator when they fill the field, as the library may deliver them.
#pragma once

#include "core/device/DeviceRecords.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

template <size_t N>
void SetField(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

struct DeviceFields {
    std::string_view key = "key";
    std::string_view product = "Product";
    std::string_view speed = "H1-2M";
    uint16_t id1 = 0x1234;
    uint16_t id2 = 0x5678;
    uint16_t interfaceClass = 0x08;
};

inline UsbDeviceRecord MakeDevice(const DeviceFields& s) {
    UsbDeviceRecord r{};
    SetField(r.keyText, s.key);
    SetField(r.productName, s.product);
    SetField(r.speedText, s.speed);
    r.usbId1 = s.id1;
    r.usbId2 = s.id2;
    r.interfaceClass = s.interfaceClass;
    r.libraryInt = 0xA5A5A5A5;
    r.libraryShort = 0x5A5A;
    return r;
}

inline ServerRecord MakeUnit(uint8_t macLast, uint8_t ipLast, std::string_view model = "WU-1",
                             std::string_view host = "unit") {
    ServerRecord r{};
    const uint8_t mac[6] = {0x00, 0x80, 0x92, 0x10, 0x20, macLast};
    std::memcpy(r.macAddress, mac, 6);
    const uint8_t ip[4] = {192, 168, 1, ipLast};
    std::memcpy(r.ipAddress, ip, 4);
    SetField(r.modelName, model);
    SetField(r.hostName, host);
    return r;
}
