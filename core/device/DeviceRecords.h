// The two records the Kovrel library delivers, byte for byte as it lays them out.
// Arrays of them are packed back to back (strides 42 and 124), and the library later
// reads them again through pointers to our model elements, so neither layout may move.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One wireless unit.
struct ServerRecord {
    uint8_t macAddress[6];   // shown byte 0 first
    uint8_t ipAddress[4];    // IPv4, network byte order
    char modelName[16];      // ANSI text, zero-terminated within the field when shorter
    char hostName[16];
};

// One USB device interface plugged into a unit.
struct UsbDeviceRecord {
    char keyText[32];        // identity only, never shown
    char productName[64];
    uint32_t libraryInt;     // the library's own; kept and handed back, never read
    uint16_t libraryShort;   // the library's own; never read
    uint16_t usbId1;
    uint16_t usbId2;
    char speedText[16];      // "H..."/"F..."/other; text before the first 'M' names the physical device
    uint16_t interfaceClass; // USB interface class in the low byte
};

#pragma pack(pop)

static_assert(sizeof(ServerRecord) == 42);
static_assert(offsetof(ServerRecord, ipAddress) == 6);
static_assert(offsetof(ServerRecord, modelName) == 10);
static_assert(offsetof(ServerRecord, hostName) == 26);

static_assert(sizeof(UsbDeviceRecord) == 124);
static_assert(offsetof(UsbDeviceRecord, productName) == 32);
static_assert(offsetof(UsbDeviceRecord, libraryInt) == 96);
static_assert(offsetof(UsbDeviceRecord, libraryShort) == 100);
static_assert(offsetof(UsbDeviceRecord, usbId1) == 102);
static_assert(offsetof(UsbDeviceRecord, usbId2) == 104);
static_assert(offsetof(UsbDeviceRecord, speedText) == 106);
static_assert(offsetof(UsbDeviceRecord, interfaceClass) == 122);

// Device status values the library reports.
enum : int {
    STATUS_ABLE_TO_CONNECT = 1,
    STATUS_YOU_ARE_USING = 2,
    STATUS_USED_BY_OTHER = 3,
    STATUS_NETWORK_ERROR = 4,
};
