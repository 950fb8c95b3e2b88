#include "uninstaller/support/portmonitors/PortMonitorRemoval.h"

#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/portmonitors/PortMonitorKeys.h"
#include "uninstaller/support/portmonitors/Spooler.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Where a printer goes when its port is deleted: the first port every Windows has, or the
// file port when that is refused.
const wchar_t* const kFallbackPorts[] = {L"LPT1:", L"FILE:"};

struct MovedPrinter {
    void* record;
    wchar_t* port;  // the port it was on
};

// The ports to delete, in their order: host, then URL, then host-only ports.
std::vector<const wchar_t*> PortsToDelete(const MonitorInfo* info) {
    std::vector<const wchar_t*> ports;
    for (uint32_t i = 0; info->hostPorts && i < info->hostPortCount; ++i) ports.push_back(info->hostPorts[i].name);
    for (uint32_t i = 0; info->urlPorts && i < info->urlPortCount; ++i) ports.push_back(info->urlPorts[i].name);
    for (uint32_t i = 0; info->hostOnlyPorts && i < info->hostOnlyPortCount; ++i)
        ports.push_back(info->hostOnlyPorts[i].name);
    return ports;
}

// A printer's record to write back with another port: a copy, so the listed record keeps
// its own port name (a pooled printer's new list lives only as long as the move).
union PrinterRecordCopy {
    PRINTER_INFO_2W level2;
    PRINTER_INFO_5W level5;
};

void* CopyRecord(void* record, DWORD level, PrinterRecordCopy* copy) {
    if (level == 2)
        copy->level2 = *static_cast<PRINTER_INFO_2W*>(record);
    else
        copy->level5 = *static_cast<PRINTER_INFO_5W*>(record);
    return copy;
}

bool NamesAny(const std::vector<const wchar_t*>& ports, const std::wstring& name) {
    for (const wchar_t* port : ports) {
        if (_wcsicmp(port, name.c_str()) == 0) return true;
    }
    return false;
}

// The ports a pooled printer keeps when the monitor's go, joined as the spooler names
// them; empty when it keeps none.
std::wstring KeptPorts(const std::vector<std::wstring>& pool, const std::vector<const wchar_t*>& deleted) {
    std::wstring kept;
    for (const std::wstring& name : pool) {
        if (NamesAny(deleted, name)) continue;
        if (!kept.empty()) kept += L',';
        kept += name;
    }
    return kept;
}

void PutBack(uint16_t osKind, DWORD level, const std::vector<MovedPrinter>& moved) {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        const wchar_t* name = PrinterRecordName(it->record, level);
        if (SetPrinterPort(osKind, it->record, it->port)) {
            LogPrint(L"  Restore Printer: %s -> %s", name, it->port);
        } else {
            const DWORD error = ::GetLastError();
            LogPrint(L"  Restore Printer: %s NG", name);
            LogPrint(L"    --> Error: 0x%08x", error);
        }
    }
}

int ListingFailed(DWORD error) {
    LogPrint(L"  EnumPrinters NG");
    LogPrint(L"    --> Error: 0x%08x", error);
    return 0;
}

}  // namespace

int SetPrinterPort(uint16_t osKind, void* printer, const wchar_t* port) {
    if (printer == nullptr || port == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD level = PrinterInfoLevel(osKind);
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE opened = nullptr;
    if (!Spooler().openPrinter(PrinterRecordName(printer, level), &opened, &defaults)) return 0;
    DWORD error = ERROR_SUCCESS;
    {
        const UniquePrinter handle(opened);
        wchar_t* previous = PrinterRecordPort(printer, level);
        SetPrinterRecordPort(printer, level, const_cast<wchar_t*>(port));
        if (!Spooler().setPrinter(handle.Get(), level, static_cast<BYTE*>(printer), 0)) {
            error = ::GetLastError();
            SetPrinterRecordPort(printer, level, previous);
        }
    }
    ::SetLastError(error);
    return error == ERROR_SUCCESS ? 1 : 0;
}

int MovePrintersAndDeletePorts(const UninstallState* state, MonitorInfo* info, BYTE* printers, DWORD printerCount) {
    if (state == nullptr || info == nullptr) return 0;
    const DWORD level = PrinterInfoLevel(state->osKind);
    const std::vector<const wchar_t*> ports = PortsToDelete(info);

    // Every printer is moved before the first port goes, so a printer that cannot be moved
    // leaves the monitor whole rather than half removed.
    std::vector<MovedPrinter> moved;
    std::vector<bool> handled(printerCount, false);
    for (const wchar_t* port : ports) {
        for (DWORD i = 0; i < printerCount; ++i) {
            if (handled[i]) continue;
            void* record = PrinterRecord(printers, level, i);
            wchar_t* current = PrinterRecordPort(record, level);
            const std::vector<std::wstring> pool = SplitPrinterPorts(current);
            const auto onPort = [&](const std::wstring& name) { return _wcsicmp(name.c_str(), port) == 0; };
            if (std::none_of(pool.begin(), pool.end(), onPort)) continue;
            handled[i] = true;
            // A pooled printer keeps the ports that stay; only one left without any goes
            // to a fallback port.
            const std::wstring kept = KeptPorts(pool, ports);
            std::vector<const wchar_t*> targets;
            if (!kept.empty()) targets.push_back(kept.c_str());
            targets.insert(targets.end(), std::begin(kFallbackPorts), std::end(kFallbackPorts));
            const wchar_t* target = nullptr;
            bool gone = false;
            for (const wchar_t* candidate : targets) {
                PrinterRecordCopy copy;
                if (SetPrinterPort(state->osKind, CopyRecord(record, level, &copy), candidate)) {
                    target = candidate;
                    break;
                }
                // A printer deleted since it was listed no longer holds the port.
                gone = ::GetLastError() == ERROR_INVALID_PRINTER_NAME;
                if (gone) break;
            }
            if (gone) continue;
            const wchar_t* name = PrinterRecordName(record, level);
            if (target == nullptr) {
                const DWORD error = ::GetLastError();
                LogPrint(L"  Move Printer: %s NG", name);
                LogPrint(L"    --> Error: 0x%08x", error);
                PutBack(state->osKind, level, moved);
                return 0;
            }
            LogPrint(L"  Move Printer: %s -> %s", name, target);
            moved.push_back({record, current});
        }
    }

    int result = 1;
    for (const wchar_t* port : ports) {
        LogPrint(L"  Delete Port: %s", port);
        if (!Spooler().deletePort(nullptr, nullptr, const_cast<wchar_t*>(port))) {
            LogPrint(L"  --> NG (0x%08x)", ::GetLastError());
            result = 0;
        }
    }
    return result;
}

int RemoveMonitorPortsAndMonitor(HWND, const UninstallState* state, MonitorInfo* info) {
    if (state == nullptr || info == nullptr) return 0;
    const DWORD level = PrinterInfoLevel(state->osKind);
    // Without the printers it is not known which of them use the ports: nothing is touched.
    BYTE* working = nullptr;
    DWORD workingCount = 0;
    DWORD error = 0;
    if (ListLocalPrinters(level, &working, &workingCount, &error) != SpoolerListing::Listed)
        return ListingFailed(error);
    FreeRecords(info->printers);
    info->printers = nullptr;
    info->printerCount = 0;
    DWORD count = 0;
    if (ListLocalPrinters(level, &info->printers, &count, &error) != SpoolerListing::Listed) {
        FreeRecords(working);
        return ListingFailed(error);
    }
    info->printerCount = count;

    const int handled = MovePrintersAndDeletePorts(state, info, working, workingCount);
    FreeRecords(working);
    if (!handled) return 0;

    LogPrint(L"  Environment : %s", info->environment);
    LogPrint(L"  szDllFile   : %s", info->dllName);
    // An empty DLLNAME keeps the monitor on purpose (another product shares it): with its
    // printers and ports handled, that is success.
    if (info->dllName[0] == 0) return 1;
    const BOOL deleted = Spooler().deleteMonitor(nullptr, info->environment, info->name);
    if (!deleted) {
        const DWORD deleteError = ::GetLastError();
        LogPrint(L"  DeleteMonitor(%s) NG", info->name);
        LogPrint(L"    --> Error: 0x%08x", deleteError);
    }
    LogPrint(L"  DeleteMonitor(%s)", info->name);
    return deleted ? 1 : 0;
}

int RemovePortMonitor(HWND window, const UninstallState* state, MonitorInfo* info) {
    if (state == nullptr || info == nullptr) return 0;
    if (!ReadMonitorPorts(info)) return 0;
    return RemoveMonitorPortsAndMonitor(window, state, info);
}
