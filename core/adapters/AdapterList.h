// Everything the program sees: the PC's IPv4 adapters in the order first seen, under
// each adapter the wireless units found through it and their USB devices, and under
// each Wi-Fi adapter the networks it sees. Every refresh is a mark-and-sweep merge, so
// what the program keeps per element (connected marks, status, saved Wi-Fi values)
// survives a rescan. The list also maps the device list's rows to adapter, unit and
// device.
//
// Threads. The worker thread changes the list (adapter, unit, device and network
// merges, connected marks, and the unit sweep of the easy-connection commands); the
// user-interface thread reads it and changes a little (easy-connection profiles). The
// rules:
//  - Every change and every user-interface read happens under the list's short lock,
//    Lock(). No library call, wait, message box or SendMessage inside it.
//  - The user interface keeps no element pointer after letting go of Lock(): it copies
//    what it needs, or looks the element up again under the lock next time.
//  - The user interface changes the list only while it also holds the worker's
//    DataLock, so the worker may read without Lock() while it holds DataLock.
//  - Lock() is distinct from DataLock: DataLock is the worker's and serialises whole
//    passes (poll, easy-connection switches); Lock() guards single accesses.
//  - UpdateServer and SetRowConnected make library calls (routing, Native Wifi), so
//    they take Lock() themselves around their changes; call them without holding it.
//    Every other operation expects the caller to hold Lock().
//  - Debugger-output lines and the windows' conversions of record texts to wide text
//    (MultiByteToWideChar, as they copy rows out) are the library calls made under
//    Lock(): they wait on nothing of this program's, so they cannot close a circle of
//    waits.
//  - Lock order: the worker's DataLock, then this list's Lock(), then the settings'
//    Lock(); no path takes them the other way round.
#pragma once

#include "core/adapters/LanAdapter.h"
#include "core/device/DeviceRecords.h"
#include "core/device/DeviceServer.h"
#include "core/device/UsbDevice.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

class CAdapterList {
public:
    // One row of the device list.
    struct RowItem {
        CUsbDevice* device = nullptr;
        CDeviceServer* unit = nullptr;
        CLanAdapter* adapter = nullptr;
    };

    std::vector<CLanAdapter> adapters;
    // The device of every unit without USB devices: "No USB device is connected",
    // empty speedText. It belongs to no unit.
    CUsbDevice placeholderDevice;

    CAdapterList();
    CAdapterList(const CAdapterList&) = delete;
    CAdapterList& operator=(const CAdapterList&) = delete;

    // The process-wide list, created on first use and destroyed at process exit.
    static CAdapterList& GetInstance();

    std::mutex& Lock() const { return lock_; }

    // With a scanned adapter: merges it (an equal element takes its address and, when
    // the scan found it wireless, its Wi-Fi state; else a copy is appended) and returns
    // the element; `changed` tells whether the address or current profile moved or the
    // adapter is new. With null: the sweep of unmarked adapters; returns null.
    CLanAdapter* UpdateAdapter(const CLanAdapter* scanned, bool& changed);
    // With a record: the unit goes to the first adapter whose address is the one this
    // PC uses towards the unit; returns the unit element, or null when no adapter has
    // that address. With null: the unit sweep on every adapter. Takes Lock() itself.
    // The element returned stays valid only while no other thread can change the list
    // (the worker: while it holds DataLock); its changes, too, are made under Lock().
    CDeviceServer* UpdateServer(const ServerRecord* record);
    // The n-th unit over all adapters in order; null past the last.
    CDeviceServer* GetServer(size_t n);

    // Rows: adapters in order, their units in order, each unit's devices in order; a
    // unit without devices takes one row (placeholderDevice), an adapter without units
    // none. False past the last row (`item` untouched).
    bool GetRow(int row, RowItem& item);
    int GetRowCount() const;
    // Marks or unmarks the device of a row, with the Wi-Fi tuning this calls for.
    // Nothing for a unit's no-device row or past the last row. Takes Lock() itself.
    void SetRowConnected(int flag, int row);
    // The same, only when the row still shows the unit and device `stillShows` expects.
    // The check is made under the same hold of Lock() as the mark, so a change of the
    // list between the caller's look-up and the mark cannot move the mark to another device.
    using RowCheck = std::function<bool(const CDeviceServer& unit, const CUsbDevice& device)>;
    void SetRowConnected(int flag, int row, const RowCheck& stillShows);

    // The n-th adapter whose isWireless is set; null when there is none such.
    CLanAdapter* GetWirelessAdapter(size_t n);
    size_t GetWirelessAdapterCount() const;
    // True when some adapter's easy-connection profile is set and not current.
    bool IsEasyConnectPending() const;
    // Rebuilds the settings' easy-connection pairs from the adapters present now
    // (those with a profile, in order). Does not save the settings.
    void StoreEasyConnect() const;

private:
    struct RowPlace {
        size_t adapter = 0;
        size_t unit = 0;
        // Past the unit's devices for its no-device row.
        size_t device = 0;
        bool placeholder = false;
    };
    bool FindRow(int row, RowPlace& place) const;

    mutable std::mutex lock_;
};
