// The worker's device operations: search, check, connect, disconnect, poll and the
// unit Wi-Fi query. Each copies what it needs out of the model (WorkerModel), calls the
// library with the copies, and merges the answers back.
//
// All but the disconnect look for a stop that carries the disconnect before each
// library call and end there (StopCarriesDisconnect): Windows may end the process at
// any moment of a session's end, and a search of several units, or a poll behind slow
// units, would otherwise keep devices in use until it is over.
#include "core/worker/CommandThread.h"

#include "base/DebugOut.h"
#include "core/worker/BroadcastList.h"
#include "core/worker/TimerPeriod.h"
#include "core/worker/UnitWlanText.h"

namespace {

constexpr uint16_t kMassStorageClass = 8;
constexpr UINT kMaxTimerPeriod = 999;

bool IsMassStorage(const CUsbDevice& device) { return device.record.interfaceClass == kMassStorageClass; }

}  // namespace

void CCommandThread::PrintDevices(const std::vector<uint32_t>& deviceIds) {
    for (size_t i = 0; i < deviceIds.size(); ++i) {
        base::DebugPrint(L"Device#%d %08lXh\n", static_cast<int>(i), deviceIds[i]);
    }
}

bool CCommandThread::RefreshStatuses(std::vector<RowCopy>& rows, std::vector<int>& statuses) {
    rows = model_.CopyRows(false);
    statuses.clear();
    for (const RowCopy& copy : rows) {
        if (StopCarriesDisconnect()) break;
        statuses.push_back(kovrel_.GetDeviceStatus(CDeviceServer(copy.unit), copy.device));
    }
    const bool complete = statuses.size() == rows.size();
    rows.resize(statuses.size());
    model_.StoreStatuses(rows, statuses);
    return complete;
}

void CCommandThread::SearchServers() {
    // Before the sweep too: a unit that missed the last search may still have a device
    // connected, which the stop's disconnect must find listed.
    if (StopCarriesDisconnect()) return;
    // Sweep first: a unit that stops answering stays listed until the next search.
    model_.SweepUnits();
    base::DebugOut(L"Search Start0\n");
    const std::vector<DWORD> broadcasts = ReadBroadcastList();
    std::vector<ServerRecord> units;
    if (kovrel_.SearchServers(broadcasts, units)) {
        std::vector<UsbDeviceRecord> records;
        std::vector<uint32_t> deviceIds;
        for (size_t i = 0; i < units.size(); ++i) {
            if (StopCarriesDisconnect()) return;
            UnitRef unit;
            if (!model_.MergeUnit(units[i], unit)) continue;
            base::DebugPrint(L"Server#%d %08lXh\n", static_cast<int>(i), unit.Id());
            // A unit whose device list cannot be read keeps its devices.
            if (!kovrel_.GetDeviceList(CDeviceServer(units[i]), records)) continue;
            if (model_.MergeDevices(unit, records, deviceIds)) PrintDevices(deviceIds);
        }
    }
    std::vector<RowCopy> rows;
    std::vector<int> statuses;
    // A search the stop cut short is no full search.
    if (RefreshStatuses(rows, statuses)) FirstSearchDone.store(1);
}

int CCommandThread::CheckDevices() {
    // A check that does not start sees nothing change.
    if (StopCarriesDisconnect()) return LastCheckCount;
    base::DebugOut(L"Search Start1\n");
    int count = 0;
    UnitRef first;
    if (model_.FirstUnit(first)) {
        std::vector<UsbDeviceRecord> records;
        if (kovrel_.GetDeviceList(CDeviceServer(first.record), records)) {
            count = static_cast<int>(records.size());
            std::vector<uint32_t> deviceIds;
            if (model_.MergeDevices(first, records, deviceIds)) PrintDevices(deviceIds);
        } else {
            model_.SweepUnits();
        }
    }
    std::vector<RowCopy> rows;
    std::vector<int> statuses;
    RefreshStatuses(rows, statuses);
    bool changed = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = rows[i].row;
        if (row >= kLastStatusRows) continue;
        if (statuses[i] != LastStatus[row]) changed = true;
        LastStatus[row] = statuses[i];
    }
    return changed ? static_cast<int>(static_cast<uint32_t>(count) | 0x80000000u) : count;
}

void CCommandThread::ConnectDevice(int row, const DeviceIdentity* expected) {
    ThreadPhase.store(PHASE_CONNECTING);
    RowCopy copy;
    if (!model_.CopyRow(row, expected, copy)) return;
    const bool massStorage = IsMassStorage(copy.device);
    // Reset before the library call that makes Windows report the device, so that
    // an arrival reported meanwhile counts and an old one does not.
    if (massStorage) OsDetectEvent.Reset();
    const CDeviceServer unit(copy.unit);
    // No interface starts once a stop that carries the disconnect was asked.
    int connected = 0;
    const bool all = kovrel_.ConnectDevice(unit, copy.device, [this] { return !StopCarriesDisconnect(); }, &connected);
    if (StopCarriesDisconnect()) {
        // The stop came during the connect: what it connected is disconnected at once,
        // and nothing marked, tuned or timed for it. Also after a failed interface,
        // whose companions would otherwise stay in use when the program ends.
        const CUsbDevice* node = &copy.device;
        for (int i = 0; i < connected && node; ++i, node = node->nextInterface.get())
            kovrel_.DisconnectInterface(unit, *node);
        return;
    }
    // A failure leaves the interfaces connected before it connected, and the row unmarked.
    if (!all) return;
    if (copy.device.IsDac()) BeginDacTimer();
    if (massStorage) WaitForWindows(PHASE_WAIT_ARRIVAL);
    model_.SetRowConnected(copy.row, copy.Identity(), true);
}

void CCommandThread::DisconnectDevice(int row, bool noWait, const DeviceIdentity* expected) {
    ThreadPhase.store(PHASE_DISCONNECTING);
    RowCopy copy;
    if (!model_.CopyRow(row, expected, copy)) return;
    const bool wait = IsMassStorage(copy.device) && !noWait;
    if (wait) OsDetectEvent.Reset();
    if (!kovrel_.DisconnectDevice(CDeviceServer(copy.unit), copy.device)) return;
    if (copy.device.IsDac()) EndDacTimer();
    if (wait) WaitForWindows(PHASE_WAIT_REMOVAL);
    model_.SetRowConnected(copy.row, copy.Identity(), false);
}

void CCommandThread::WaitForWindows(int phase) {
    ThreadPhase.store(phase);
    // The exit sets StopRequest (or, handing over its disconnect-all, the flag) before
    // OsDetectEvent; once either is seen, a set event may already have been taken back
    // by the reset before the library call.
    if (StopRequest.load() != 0 || disconnectAllWaiting_.load()) return;
    OsDetectEvent.Wait();
}

void CCommandThread::BeginDacTimer() {
    // One period in force at a time, so that one EndTimerPeriod balances it.
    if (TimerPeriod != 0) return;
    for (UINT period = 1; period <= kMaxTimerPeriod; ++period) {
        if (BeginTimerPeriod(period)) {
            TimerPeriod = period;
            base::DebugPrint(L"timePrecison=%d\n", static_cast<int>(period));
            return;
        }
    }
}

void CCommandThread::EndDacTimer() {
    if (TimerPeriod == 0) return;
    EndTimerPeriod(TimerPeriod);
    TimerPeriod = 0;
}

bool CCommandThread::PollConnectedDevices(HWND notify, bool changed) {
    const std::vector<RowCopy> rows = model_.CopyRows(true);
    LostDeviceNotice lost{-1, -1, {}};
    for (const RowCopy& copy : rows) {
        if (StopCarriesDisconnect()) break;
        const int status = kovrel_.GetDeviceStatus(CDeviceServer(copy.unit), copy.device);
        if (status == STATUS_ABLE_TO_CONNECT) {
            // Only the marks go: the adapter's Wi-Fi tuning and a timer period stay.
            model_.MarkLost(copy.row, copy.Identity());
            lost.row = lost.devices.empty() ? copy.row : -1;
            lost.devices.push_back({copy.Identity(), copy.device.GetDisplayName(), status});
        } else if (status != STATUS_YOU_ARE_USING) {
            PostLost({copy.row, 0, {{copy.Identity(), copy.device.GetDisplayName(), status}}}, notify);
        }
    }
    if (lost.devices.empty()) return changed;
    PostLost(std::move(lost), notify);
    return true;
}

void CCommandThread::PostLost(LostDeviceNotice notice, HWND notify) {
    if (!notify) return;
    const WPARAM row = static_cast<WPARAM>(notice.row);
    const LPARAM reason = notice.reason;
    // Queued before the message, so the window finds it when the message arrives.
    lostDevices_.Push(std::move(notice));
    Post(notify, WM_DEVICE_LOST, row, reason);
}

void CCommandThread::QueryUnitWlanInfo(int row) {
    RowCopy copy;
    if (model_.CopyRow(row, nullptr, copy)) ReadUnitWlanInfo(copy.unit, false);
}

void CCommandThread::QueryUnitWlanInfo(const ServerRecord& unit) {
    if (model_.ListsUnit(unit)) ReadUnitWlanInfo(unit, true);
}

void CCommandThread::ReadUnitWlanInfo(const ServerRecord& unit, bool followed) {
    std::string text;
    if (StopCarriesDisconnect() || !kovrel_.GetUnitWlanInfo(CDeviceServer(unit), text)) return;
    UnitWlanValues values;
    if (!ParseUnitWlanText(text, values)) return;
    std::lock_guard<std::mutex> hold(propertyLock_);
    // The window may have closed, and another opened for another unit, while the
    // library answered: these values are not the new window's to show.
    if (followed && !(hasPropertyUnit_ && CDeviceServer::IsSameUnit(propertyUnit_, unit))) return;
    UnitApMode.store(values.apMode);
    UnitMainChannel.store(values.mainChannel);
    UnitSubChannel.store(values.subChannel);
    UnitRssi.store(values.rssi);
}
