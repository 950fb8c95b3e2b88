// One wireless unit found behind an adapter, with the USB devices plugged into it,
// and the merge that keeps an adapter's units up to date across searches.
//
// The Kovrel library reads the unit's record through a pointer to the element
// (connect, disconnect), so `record` must stay the first member of a standard-layout
// class. Copies are deep (the devices and their interface chains are copied).
//
// Threads: an element takes no lock of its own; it lives in the adapter list and is
// reached under that list's rules (core/adapters/AdapterList.h): every change and every
// user-interface read under the list's Lock(); the worker may read without it while it
// holds DataLock.
#pragma once

#include "core/device/DeviceRecords.h"
#include "core/device/UsbDevice.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class CDeviceServer {
public:
    ServerRecord record;
    // One element per physical device: the head of its interface chain.
    std::vector<CUsbDevice> devices;
    // Mark flag of the unit merge.
    uint8_t present = 0;

    // The record as delivered, no devices, not marked.
    explicit CDeviceServer(const ServerRecord& rec);

    // Same unit: all of macAddress and ipAddress equal, modelName and hostName equal as
    // texts. A unit whose address changed is a different unit.
    static bool IsSameUnit(const ServerRecord& a, const ServerRecord& b);

    // The device merge. Called once per record of a device listing, then once with null:
    //  - a record equal to a head marks that head; one equal to a node of a head's chain
    //    changes nothing;
    //  - otherwise it joins the first head it is a further interface of ("Pass3"),
    //  - or becomes a new, marked head ("Pass4").
    // With null, the sweep: removes every unmarked head with its chain, keeping the order
    // of the others, and clears the marks. A device whose first interface is no longer
    // listed so goes away whole, and its other interfaces return as a new device.
    void UpdateUsbDevice(const UsbDeviceRecord* rec);

    // ipAddress as the 32-bit network-byte-order value the library takes.
    uint32_t GetAddress() const;
};

static_assert(std::is_standard_layout_v<CDeviceServer>);
static_assert(offsetof(CDeviceServer, record) == 0);

// The unit merge on one adapter's units: marks and returns the unit equal to `rec`
// (debug line "ClanAdapter::Update"), else appends a new marked unit with no devices and
// returns it ("ClanAdapter::Update2"). The reference is valid until `units` next changes.
CDeviceServer& MergeUnit(std::vector<CDeviceServer>& units, const ServerRecord& rec);

// The unit sweep: removes every unmarked unit with its devices, keeping the order of the
// others, then clears the marks of the rest.
void SweepUnits(std::vector<CDeviceServer>& units);
