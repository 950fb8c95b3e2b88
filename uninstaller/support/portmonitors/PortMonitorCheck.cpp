#include "uninstaller/support/portmonitors/PortMonitorCheck.h"

#include "base/Text.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/portmonitors/PortMonitorKeys.h"
#include "uninstaller/support/portmonitors/Spooler.h"
#include "uninstaller/support/system/NamedMutex.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/Paths.h"

#include <cwchar>
#include <iterator>
#include <string>

namespace {

constexpr DWORD kMonitorNameChars = 128;
constexpr DWORD kDllNameChars = 64;
// Jobs asked for per printer: one is enough to know it prints.
constexpr DWORD kJobsAsked = 4;

void LogCheckError(const wchar_t* call, const wchar_t* subject, DWORD error) {
    LogPrint(L"    ---> Check Error: %s(%s)", call, subject ? subject : L"");
    LogPrint(L"    --> Error: 0x%08x", error);
}

const wchar_t* EnvironmentOf(uint16_t osKind, uint32_t osFlags) {
    if (osFlags & OSFLAG_64BIT) return L"Windows x64";
    return osKind >= OS_WINNT4 ? L"Windows NT x86" : L"Windows 4.0";
}

// Whether a printer, opened for use only, has a job queued.
MonitorJobs PrinterJobs(wchar_t* printerName) {
    HANDLE opened = nullptr;
    if (!Spooler().openPrinter(printerName, &opened, nullptr)) {
        const DWORD error = ::GetLastError();
        // Deleted since it was listed: it prints nothing.
        if (error == ERROR_INVALID_PRINTER_NAME) return MonitorJobs::NoJobs;
        LogCheckError(L"OpenPrinter", printerName, error);
        return MonitorJobs::Unknown;
    }
    const UniquePrinter printer(opened);
    BYTE* jobs = nullptr;
    DWORD count = 0;
    DWORD error = 0;
    const SpoolerListing listing = ListFromSpooler(
        [&printer](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
            return Spooler().enumJobs(printer.Get(), 0, kJobsAsked, 1, buffer, size, needed, returned);
        },
        &jobs, &count, &error);
    FreeRecords(jobs);
    if (listing != SpoolerListing::Listed) {
        LogCheckError(L"EnumJobs", printerName, error);
        return MonitorJobs::Unknown;
    }
    return count > 0 ? MonitorJobs::JobQueued : MonitorJobs::NoJobs;
}

int Busy(MonitorInfo* info) {
    info->busy = 1;
    return 0;
}

}  // namespace

MonitorListing FindMonitor(const wchar_t* monitorName) {
    if (monitorName == nullptr || *monitorName == 0) return MonitorListing::NotListed;
    BYTE* monitors = nullptr;
    DWORD count = 0;
    DWORD error = 0;
    const SpoolerListing listing = ListFromSpooler(
        [](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
            return Spooler().enumMonitors(nullptr, 1, buffer, size, needed, returned);
        },
        &monitors, &count, &error);
    if (listing != SpoolerListing::Listed) {
        LogCheckError(L"EnumMonitors", monitorName, error);
        return MonitorListing::Unknown;
    }
    MonitorListing found = MonitorListing::NotListed;
    const auto* records = reinterpret_cast<const MONITOR_INFO_1W*>(monitors);
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].pName && std::wcscmp(records[i].pName, monitorName) == 0) found = MonitorListing::Listed;
    }
    FreeRecords(monitors);
    return found;
}

int IsMonitorInstalled(const wchar_t* monitorName) {
    return FindMonitor(monitorName) == MonitorListing::Listed ? 1 : 0;
}

MonitorJobs CheckMonitorJobs(uint16_t osKind, const MonitorInfo* info) {
    if (info == nullptr) return MonitorJobs::Unknown;
    const DWORD level = PrinterInfoLevel(osKind);
    BYTE* printers = nullptr;
    DWORD count = 0;
    DWORD error = 0;
    if (ListLocalPrinters(level, &printers, &count, &error) != SpoolerListing::Listed) {
        LogCheckError(L"EnumPrinters", info->name, error);
        return MonitorJobs::Unknown;
    }
    MonitorJobs result = MonitorJobs::NoJobs;
    for (DWORD i = 0; i < count && result == MonitorJobs::NoJobs; ++i) {
        void* record = PrinterRecord(printers, level, i);
        // A pooled printer prints to each of its ports: one of the monitor's is enough.
        bool onMonitor = false;
        for (const std::wstring& name : SplitPrinterPorts(PrinterRecordPort(record, level))) {
            const PortKeyPresence port = QueryMonitorPort(info->name, name.c_str(), &error);
            if (port == PortKeyPresence::Unknown) {
                LogCheckError(L"RegOpenKeyEx", name.c_str(), error);
                result = MonitorJobs::Unknown;
                break;
            }
            onMonitor = onMonitor || port == PortKeyPresence::Present;
        }
        if (result == MonitorJobs::NoJobs && onMonitor) result = PrinterJobs(PrinterRecordName(record, level));
    }
    FreeRecords(printers);
    return result;
}

int MonitorHasNoJobs(uint16_t osKind, const MonitorInfo* info) {
    return CheckMonitorJobs(osKind, info) == MonitorJobs::NoJobs ? 1 : 0;
}

int CheckPortMonitorReady(HWND, const UninstallState* state, SectionNames* entry, const wchar_t* listIniPath) {
    if (entry == nullptr || listIniPath == nullptr) return 1;
    DWORD osFlags = 0;
    const uint16_t osKind = state ? state->osKind : static_cast<uint16_t>(GetOsKind(&osFlags));
    if (state) osFlags = state->osFlags;

    wchar_t name[kMonitorNameChars] = {};
    ::GetPrivateProfileStringW(entry->monitorSection, osKind > OS_WINME ? L"OS_WINNT" : L"OS_WIN9x", L"", name,
                               kMonitorNameChars, listIniPath);
    if (name[0] == 0) return 1;

    if (entry->monitorInfo) {
        FreeMonitorInfo(entry->monitorInfo);
        FreeRecords(entry->monitorInfo);
    }
    entry->monitorInfo = AllocateRecords<MonitorInfo>();
    MonitorInfo* info = entry->monitorInfo;
    LogPrint(L"[%s]", entry->name);
    LogPrint(L"  Monitor Name : %s", name);
    // Without a record nothing can be checked or removed later: busy, not free.
    if (info == nullptr) {
        LogCheckError(L"HeapAlloc", name, ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    base::CopyText(info->name, name);
    base::CopyText(info->monitorKey, PRINT_MONITORS_KEY);
    AppendPath(info->monitorKey, std::size(info->monitorKey), name);
    base::CopyText(info->environment, EnvironmentOf(osKind, osFlags));
    ::GetPrivateProfileStringW(entry->monitorSection, L"DLLNAME", L"", info->dllName, kDllNameChars, listIniPath);

    const MonitorListing listing = FindMonitor(name);
    if (listing == MonitorListing::Unknown) return Busy(info);
    info->installed = listing == MonitorListing::Listed ? 1 : 0;
    if (!info->installed) {
        LogPrint(L"    ---> Not PortMonitor");
        return 1;
    }

    switch (CheckMonitorJobs(osKind, info)) {
    case MonitorJobs::JobQueued:
        LogPrint(L"    ---> Now Printings...");
        return Busy(info);
    case MonitorJobs::Unknown:
        return Busy(info);
    case MonitorJobs::NoJobs:
        break;
    }
    const std::wstring wizard = std::wstring(L"Add ") + name;
    if (CheckNamedMutex(wizard.c_str(), 1, 0)) {
        LogPrint(L"    ---> Now Port Wizerd Open [%s] ...", wizard);
        return Busy(info);
    }
    const std::wstring dialog = std::wstring(L"Configure ") + name;
    if (CheckNamedMutex(dialog.c_str(), 1, 0)) {
        LogPrint(L"    ---> Now Port Dialog Open [%s] ...", dialog);
        return Busy(info);
    }
    return 1;
}
