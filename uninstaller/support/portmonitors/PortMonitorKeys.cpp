#include "uninstaller/support/portmonitors/PortMonitorKeys.h"

#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/log/Log.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr REGSAM kReadAccess = KEY_READ | KEY_WOW64_64KEY;
// The longest name a registry key can have.
constexpr size_t kKeyNameChars = 255;

enum class PortKind { Host, Url, HostOnly, None };

LSTATUS OpenKey(const std::wstring& path, base::UniqueRegKey* key) {
    HKEY opened = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, kReadAccess, &opened);
    if (status == ERROR_SUCCESS) key->Reset(opened);
    return status;
}

bool IsMissing(LSTATUS status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND; }

bool CanBeKeyName(const wchar_t* name) {
    return name != nullptr && *name != 0 && std::wcslen(name) <= kKeyNameChars && std::wcschr(name, L'\\') == nullptr;
}

std::wstring PortsKeyPath(const MonitorInfo* info) { return std::wstring(info->monitorKey) + L"\\Ports"; }

int ReadFailed(const std::wstring& path, DWORD error) {
    LogPrint(L"  ReadPort(%s) NG", path);
    LogPrint(L"    --> Error: 0x%08x", error);
    return 0;
}

void FreePortRecords(MonitorInfo* info) {
    FreeRecords(info->hostPorts);
    FreeRecords(info->urlPorts);
    FreeRecords(info->hostOnlyPorts);
    info->hostPorts = nullptr;
    info->urlPorts = nullptr;
    info->hostOnlyPorts = nullptr;
    info->hostPortCount = 0;
    info->urlPortCount = 0;
    info->hostOnlyPortCount = 0;
}

PortKind KindOf(HKEY port) {
    DWORD mode = 0;
    DWORD type = REG_NONE;
    DWORD size = sizeof(mode);
    const LSTATUS status =
        ::RegQueryValueExW(port, L"PrintMode", nullptr, &type, reinterpret_cast<BYTE*>(&mode), &size);
    if (status == ERROR_FILE_NOT_FOUND) return PortKind::Host;
    // A mode this removal does not know, or cannot read, leaves the port and its printers alone.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(mode)) return PortKind::None;
    switch (mode) {
    case 0:
        return PortKind::Host;
    case 1:
        return PortKind::Url;
    case 2:
        return PortKind::HostOnly;
    default:
        return PortKind::None;
    }
}

}  // namespace

PortKeyPresence QueryMonitorPort(const wchar_t* monitorName, const wchar_t* portName, DWORD* error) {
    if (error) *error = 0;
    // A printer on a network path ("\\server\printer") or without a port is no port of any
    // monitor; asking the registry would only open some other key.
    if (!CanBeKeyName(monitorName) || !CanBeKeyName(portName)) return PortKeyPresence::Missing;
    const std::wstring path = std::wstring(PRINT_MONITORS_KEY) + L"\\" + monitorName + L"\\Ports\\" + portName;
    base::UniqueRegKey key;
    const LSTATUS status = OpenKey(path, &key);
    if (status == ERROR_SUCCESS) return PortKeyPresence::Present;
    if (IsMissing(status)) return PortKeyPresence::Missing;
    if (error) *error = static_cast<DWORD>(status);
    return PortKeyPresence::Unknown;
}

int IsMonitorPort(const wchar_t* monitorName, const wchar_t* portName) {
    return QueryMonitorPort(monitorName, portName, nullptr) == PortKeyPresence::Present ? 1 : 0;
}

int ReadMonitorPorts(MonitorInfo* info) {
    if (info == nullptr) return 0;
    FreeRecords(info->portNames);
    info->portNames = nullptr;
    info->portCount = 0;
    FreePortRecords(info);

    const std::wstring path = PortsKeyPath(info);
    base::UniqueRegKey ports;
    LSTATUS status = OpenKey(path, &ports);
    if (IsMissing(status)) return 1;
    if (status != ERROR_SUCCESS) return ReadFailed(path, static_cast<DWORD>(status));
    DWORD count = 0;
    status = ::RegQueryInfoKeyW(ports.Get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return ReadFailed(path, static_cast<DWORD>(status));
    if (count == 0) return 1;

    info->portNames = AllocateRecords<wchar_t[260]>(count);
    if (info->portNames == nullptr) return ReadFailed(path, ERROR_NOT_ENOUGH_MEMORY);
    DWORD read = 0;
    for (; read < count; ++read) {
        DWORD length = 260;
        status = ::RegEnumKeyExW(ports.Get(), read, info->portNames[read], &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;  // a port deleted since the count
        if (status != ERROR_SUCCESS) {
            info->portCount = read;
            return ReadFailed(path, static_cast<DWORD>(status));
        }
        LogPrint(L"  GetPortName(%s)", info->portNames[read]);
    }
    info->portCount = read;
    return ReadPortRecords(info);
}

int ReadPortRecords(MonitorInfo* info) {
    if (info == nullptr) return 0;
    FreePortRecords(info);
    if (info->portNames == nullptr || info->portCount == 0) return 1;

    const std::wstring ports = PortsKeyPath(info);
    std::vector<PortKind> kinds(info->portCount, PortKind::None);
    uint32_t counts[3] = {};
    for (uint32_t i = 0; i < info->portCount; ++i) {
        const std::wstring path = ports + L"\\" + info->portNames[i];
        base::UniqueRegKey port;
        const LSTATUS status = OpenKey(path, &port);
        if (IsMissing(status)) continue;  // deleted since it was listed
        if (status != ERROR_SUCCESS) return ReadFailed(path, static_cast<DWORD>(status));
        kinds[i] = KindOf(port.Get());
        if (kinds[i] != PortKind::None) ++counts[static_cast<int>(kinds[i])];
    }

    // The three lists are allocated before any record is filled, so a failure leaves none.
    auto* hostPorts = counts[0] ? AllocateRecords<HostPortConfig>(counts[0]) : nullptr;
    auto* urlPorts = counts[1] ? AllocateRecords<UrlPortConfig>(counts[1]) : nullptr;
    auto* hostOnlyPorts = counts[2] ? AllocateRecords<HostOnlyPortConfig>(counts[2]) : nullptr;
    if ((counts[0] && !hostPorts) || (counts[1] && !urlPorts) || (counts[2] && !hostOnlyPorts)) {
        FreeRecords(hostPorts);
        FreeRecords(urlPorts);
        FreeRecords(hostOnlyPorts);
        return ReadFailed(ports, ERROR_NOT_ENOUGH_MEMORY);
    }
    info->hostPorts = hostPorts;
    info->urlPorts = urlPorts;
    info->hostOnlyPorts = hostOnlyPorts;
    for (uint32_t i = 0; i < info->portCount; ++i) {
        switch (kinds[i]) {
        case PortKind::Host:
            base::CopyText(info->hostPorts[info->hostPortCount++].name, info->portNames[i]);
            break;
        case PortKind::Url:
            base::CopyText(info->urlPorts[info->urlPortCount++].name, info->portNames[i]);
            break;
        case PortKind::HostOnly:
            base::CopyText(info->hostOnlyPorts[info->hostOnlyPortCount++].name, info->portNames[i]);
            break;
        case PortKind::None:
            break;
        }
    }
    return 1;
}
