#include "standins/kovrel/SimulatedWorld.h"

#include "base/Format.h"
#include "base/Text.h"
#include "standins/kovrel/CallLog.h"
#include "standins/kovrel/DeviceNotice.h"

#include <cstring>
#include <optional>
#include <vector>

namespace kovrel {
namespace {

constexpr DWORD kSearchCookie = 7269;
constexpr uint16_t kMassStorageClass = 0x08;

std::wstring ModuleFolder() {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&ModuleFolder), &module)) {
        return {};
    }
    std::vector<wchar_t> path(32768);
    DWORD n = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size()) return {};
    std::wstring folder(path.data(), n);
    size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

// The profile functions look for a relative path in the Windows folder, so a path
// from the environment is made absolute against the current folder first.
std::wstring ScenarioPathFromEnvironment() {
    std::vector<wchar_t> value(32768);
    DWORD n = ::GetEnvironmentVariableW(L"KOVREL_SCENARIO", value.data(), static_cast<DWORD>(value.size()));
    if (n == 0 || n >= value.size()) return {};
    std::vector<wchar_t> full(32768);
    DWORD m = ::GetFullPathNameW(value.data(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (m == 0 || m >= full.size()) return std::wstring(value.data(), n);
    return std::wstring(full.data(), m);
}

ScenarioSource CurrentSource() {
    ScenarioSource source;
    source.path = ScenarioPathFromEnvironment();
    if (source.path.empty()) {
        std::wstring beside = ModuleFolder() + L"Kovrel.ini";
        if (::GetFileAttributesW(beside.c_str()) == INVALID_FILE_ATTRIBUTES) return source;
        source.path = beside;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (::GetFileAttributesExW(source.path.c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        source.exists = true;
        source.lastWrite = data.ftLastWriteTime;
        source.size = static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    }
    return source;
}

SimInterface* FindInterface(SimUnit& unit, const UsbDeviceRecord& record) {
    for (SimInterface& iface : unit.interfaces) {
        if (SameInterface(iface.record, record)) return &iface;
    }
    return nullptr;
}

// The caller's record is read once, its first 124 bytes only, and not kept.
std::optional<UsbDeviceRecord> CopyRecord(const void* device) {
    if (!device) return std::nullopt;
    UsbDeviceRecord record;
    std::memcpy(&record, device, sizeof(record));
    return record;
}

std::string_view KeyForLog(const std::optional<UsbDeviceRecord>& record) {
    std::string_view key = record ? base::FieldText(record->keyText) : std::string_view();
    return key.empty() ? std::string_view("-") : key;
}

// Writes whole records only, as many as fit in `bufferSize` bytes.
template <class Record>
void WriteRecords(void* buffer, DWORD bufferSize, const std::vector<const Record*>& records) {
    size_t fit = bufferSize / sizeof(Record);
    auto* out = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < records.size() && i < fit; ++i) {
        std::memcpy(out + i * sizeof(Record), records[i], sizeof(Record));
    }
}

}  // namespace

bool ScenarioSource::operator==(const ScenarioSource& other) const {
    return path == other.path && exists == other.exists && size == other.size &&
           lastWrite.dwLowDateTime == other.lastWrite.dwLowDateTime &&
           lastWrite.dwHighDateTime == other.lastWrite.dwHighDateTime;
}

SimulatedWorld& SimulatedWorld::Instance() {
    static SimulatedWorld world;
    return world;
}

void SimulatedWorld::Refresh() {
    ScenarioSource source = CurrentSource();
    if (loaded_ && source == source_) return;
    Scenario next = source.path.empty() ? DemoScenario() : source.exists ? ReadScenarioFile(source.path) : Scenario();
    next.CarryConnectionsFrom(scenario_);
    scenario_ = std::move(next);
    source_ = std::move(source);
    loaded_ = true;
}

void SimulatedWorld::Delay(Call call) {
    DWORD ms;
    {
        std::lock_guard<std::mutex> hold(lock_);
        Refresh();
        ms = scenario_.delayMs[static_cast<size_t>(call)];
    }
    if (ms > 0) ::Sleep(ms);
}

SimUnit* SimulatedWorld::UnitForServer(DWORD unitAddress, const void* server) {
    SimUnit* unit = scenario_.FindUnit(unitAddress);
    if (!unit || !server) return nullptr;
    ServerRecord record;
    std::memcpy(&record, server, sizeof(record));
    return SameUnit(unit->record, record) ? unit : nullptr;
}

BOOL SimulatedWorld::SearchServers(const DWORD* broadcasts, DWORD broadcastCount, void* buffer, DWORD bufferSize,
                                   DWORD* reserved, DWORD* recordCount) {
    Delay(Call::SearchServers);
    std::lock_guard<std::mutex> hold(lock_);
    Refresh();
    std::string targets;
    if (broadcasts) {
        for (DWORD i = 0; i < broadcastCount; ++i) targets += (i ? "," : "") + FormatIpv4(broadcasts[i]);
    }
    if (targets.empty()) targets = "-";

    BOOL ok = FALSE;
    DWORD count = 0;
    bool usable = recordCount && (broadcasts || broadcastCount == 0) && (buffer || bufferSize == 0);
    if (usable && !scenario_.failSearch) {
        std::vector<const ServerRecord*> found;
        for (const SimUnit& unit : scenario_.units) {
            if (unit.Answers(broadcasts, broadcastCount)) found.push_back(&unit.record);
        }
        WriteRecords(buffer, bufferSize, found);
        count = scenario_.reportedSearchCount.value_or(static_cast<DWORD>(found.size()));
        ok = TRUE;
    }
    if (recordCount) *recordCount = count;
    if (reserved) *reserved = 0;
    AppendCallLog(base::Format(std::string_view("SearchServers %s size=%u -> %d count=%u"), targets, bufferSize, ok,
                               count));
    return ok;
}

BOOL SimulatedWorld::GetDeviceList(DWORD unitAddress, void* buffer, DWORD bufferSize, DWORD* reserved,
                                   DWORD* recordCount) {
    Delay(Call::GetDeviceList);
    std::lock_guard<std::mutex> hold(lock_);
    Refresh();
    BOOL ok = FALSE;
    DWORD count = 0;
    SimUnit* unit = scenario_.FindUnit(unitAddress);
    if (unit && recordCount && (buffer || bufferSize == 0) && !unit->failDeviceList) {
        std::vector<const UsbDeviceRecord*> records;
        for (const SimInterface& iface : unit->interfaces) records.push_back(&iface.record);
        WriteRecords(buffer, bufferSize, records);
        count = unit->reportedDeviceCount.value_or(static_cast<DWORD>(records.size()));
        ok = TRUE;
    }
    if (recordCount) *recordCount = count;
    if (reserved) *reserved = 0;
    AppendCallLog(base::Format(std::string_view("GetDeviceList %s size=%u -> %d count=%u"), FormatIpv4(unitAddress),
                               bufferSize, ok, count));
    return ok;
}

int SimulatedWorld::GetDeviceStatus(DWORD unitAddress, const void* device) {
    Delay(Call::GetDeviceStatus);
    std::lock_guard<std::mutex> hold(lock_);
    Refresh();
    const std::optional<UsbDeviceRecord> record = CopyRecord(device);
    // A unit that does not answer, or a device it no longer has, cannot be reached.
    int status = STATUS_NETWORK_ERROR;
    SimUnit* unit = scenario_.FindUnit(unitAddress);
    if (SimInterface* iface = unit && record ? FindInterface(*unit, *record) : nullptr) {
        status = iface->heldByThisPc ? STATUS_YOU_ARE_USING : iface->status;
    }
    AppendCallLog(base::Format(std::string_view("GetDeviceStatus %s %s -> %d"), FormatIpv4(unitAddress),
                               KeyForLog(record), status));
    return status;
}

BOOL SimulatedWorld::SetCookie(DWORD cookie) {
    Delay(Call::SetCookie);
    std::lock_guard<std::mutex> hold(lock_);
    Refresh();
    BOOL ok = cookie == kSearchCookie;
    AppendCallLog(base::Format(std::string_view("SetCookie %u -> %d"), cookie, ok));
    return ok;
}

BOOL SimulatedWorld::InterfaceCall(Call call, DWORD unitAddress, const void* server, const void* device,
                                   bool (*act)(SimInterface&)) {
    Delay(call);
    BOOL ok = FALSE;
    bool announce = false;
    DWORD noticeDelayMs = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        Refresh();
        const std::optional<UsbDeviceRecord> record = CopyRecord(device);
        SimUnit* unit = record ? UnitForServer(unitAddress, server) : nullptr;
        SimInterface* iface = unit ? FindInterface(*unit, *record) : nullptr;
        if (iface) {
            const bool heldBefore = iface->heldByThisPc;
            ok = act(*iface);
            // Windows reports a drive only when it really comes or goes.
            announce = ok && heldBefore != iface->heldByThisPc && scenario_.deviceNotice &&
                       (iface->record.interfaceClass & 0xFF) == kMassStorageClass;
            noticeDelayMs = scenario_.deviceNoticeDelayMs;
        }
        AppendCallLog(base::Format(std::string_view("%s %s %s -> %d"), CallName(call), FormatIpv4(unitAddress),
                                   KeyForLog(record), ok));
    }
    if (announce) {
        AnnounceDeviceChange(call == Call::ConnectDevice ? DeviceChange::Arrival : DeviceChange::RemoveComplete,
                             noticeDelayMs);
    }
    return ok;
}

BOOL SimulatedWorld::ConnectDevice(DWORD unitAddress, const void* server, const void* device) {
    return InterfaceCall(Call::ConnectDevice, unitAddress, server, device, [](SimInterface& iface) {
        // Connecting again what we already hold is no error; a device another user
        // holds, or one in an error state, cannot be taken.
        if (iface.failConnect || !(iface.heldByThisPc || iface.status == STATUS_ABLE_TO_CONNECT)) return false;
        iface.heldByThisPc = true;
        return true;
    });
}

BOOL SimulatedWorld::DisconnectDevice(DWORD unitAddress, const void* server, const void* device) {
    return InterfaceCall(Call::DisconnectDevice, unitAddress, server, device, [](SimInterface& iface) {
        // An interface we do not hold (any more) leaves nothing to release: that
        // succeeds, so the program can always clear a connection the unit dropped.
        if (iface.failDisconnect) return false;
        iface.heldByThisPc = false;
        return true;
    });
}

BOOL SimulatedWorld::GetUnitWlanInfo(DWORD unitAddress, char* text, DWORD size) {
    Delay(Call::GetUnitWlanInfo);
    std::lock_guard<std::mutex> hold(lock_);
    Refresh();
    BOOL ok = FALSE;
    if (text && size > 0) {
        text[0] = 0;
        SimUnit* unit = scenario_.FindUnit(unitAddress);
        if (unit && !unit->failWlanInfo) {
            if (unit->wlanText) {
                base::CopyText(text, size, *unit->wlanText);
            } else {
                base::FormatTo(text, size, std::string_view("WLANMODE=%s\n\rMAINCHAN=%d\n\rSUBCHAN=%d\n\rRSSI=%d"),
                               unit->wlanMode, unit->mainChannel, unit->subChannel, unit->rssi);
            }
            ok = TRUE;
        }
    }
    AppendCallLog(base::Format(std::string_view("GetUnitWlanInfo %s size=%u -> %d"), FormatIpv4(unitAddress), size,
                               ok));
    return ok;
}

}  // namespace kovrel
