// One USB device interface plugged into a wireless unit, with the chain of the
// further interfaces of the same physical device.
//
// The Kovrel library reads the record through a pointer to the element (status,
// connect, disconnect), so `record` must stay the first member of a standard-layout
// class; the static_asserts below hold that.
//
// Copying copies the whole interface chain, so a caller may hand the library a copy
// taken under the adapter list's Lock() instead of the element itself. Moving takes the
// chain over without copying (the device arrays grow by moving).
//
// Threads: an element takes no lock of its own; it lives in the adapter list and is
// reached under that list's rules (core/adapters/AdapterList.h): every change and every
// user-interface read under the list's Lock(); the worker may read without it while it
// holds DataLock.
#pragma once

#include "core/device/DeviceRecords.h"
#include "core/device/UsbClassNameTable.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

class CUsbDevice {
public:
    UsbDeviceRecord record;
    int status = STATUS_ABLE_TO_CONNECT;
    // Owns the rest of the chain; null at its end.
    std::unique_ptr<CUsbDevice> nextInterface;
    int connected = 0;
    // Mark flag of the device merge; only heads' flags are ever read.
    int present = 0;

    // All record bytes zero, status 1, no chain, not connected, not marked.
    CUsbDevice();
    explicit CUsbDevice(const UsbDeviceRecord& rec);
    CUsbDevice(const CUsbDevice& other);
    CUsbDevice& operator=(const CUsbDevice& other);
    CUsbDevice(CUsbDevice&& other) noexcept;
    CUsbDevice& operator=(CUsbDevice&& other) noexcept;
    ~CUsbDevice();

    // Same interface: keyText, productName and speedText equal as texts, usbId1, usbId2
    // and all 16 bits of interfaceClass equal. The library's own fields take no part.
    static bool IsSameRecord(const UsbDeviceRecord& a, const UsbDeviceRecord& b);

    // When `rec` is a further interface of the physical device that `head` starts, links
    // a copy of it to the end of head's chain and returns true. The device is named by
    // the speed text up to the first 'M' of the record's text, and both identifiers.
    static bool AddInterfaceIfSameDevice(CUsbDevice& head, const UsbDeviceRecord& rec);
    // Links a new node (record copy, status 1, not connected, not marked) at the chain's end.
    static void AppendInterface(CUsbDevice& head, const UsbDeviceRecord& rec);
    void FreeInterfaceChain();

    // Sets `connected` on this element and on every node of its chain.
    void SetConnected(int flag);

    std::string_view GetProductName() const;
    std::string_view GetSpeedText() const;
    // True for the maker's USB DAC amplifier: "KVL-RM220" anywhere in productName
    // (byte-wise, case-sensitive).
    bool IsDac() const;
    // 8-bit text in the ANSI code page: the DAC's fixed product name, else productName.
    std::string GetDisplayName() const;
    // The class table row of the low byte of interfaceClass.
    UsbClassName GetUsbClass() const;

private:
    static void FreeChain(std::unique_ptr<CUsbDevice> chain);
};

static_assert(std::is_standard_layout_v<CUsbDevice>);
static_assert(offsetof(CUsbDevice, record) == 0);
