#include "uninstaller/support/portmonitors/Spooler.h"

#include "uninstaller/support/UninstallRecords.h"

#include <string_view>

namespace {

constexpr SpoolerApi kSystemSpooler = {EnumMonitorsW, EnumPrintersW, OpenPrinterW, EnumJobsW,
                                       SetPrinterW,   ClosePrinter,  DeletePortW,  DeleteMonitorW};
SpoolerApi g_spooler = kSystemSpooler;

// A list that keeps growing between the size request and the read is given up after this.
constexpr int kListAttempts = 4;

}  // namespace

void SetSpoolerApi(const SpoolerApi* api) { g_spooler = api ? *api : kSystemSpooler; }

const SpoolerApi& Spooler() { return g_spooler; }

SpoolerListing ListFromSpooler(const SpoolerEnumeration& enumerate, BYTE** records, DWORD* count, DWORD* error) {
    *records = nullptr;
    *count = 0;
    if (error) *error = 0;
    DWORD needed = 0;
    DWORD code = ERROR_INSUFFICIENT_BUFFER;
    for (int attempt = 0; attempt < kListAttempts; ++attempt) {
        const DWORD size = needed;
        BYTE* buffer = nullptr;
        if (size > 0) {
            buffer = AllocateRecords<BYTE>(size);
            if (buffer == nullptr) {
                if (error) *error = ERROR_NOT_ENOUGH_MEMORY;
                return SpoolerListing::OutOfMemory;
            }
        }
        DWORD returned = 0;
        if (enumerate(buffer, size, &needed, &returned)) {
            *records = buffer;
            *count = returned;
            return SpoolerListing::Listed;
        }
        code = ::GetLastError();
        FreeRecords(buffer);
        if (code != ERROR_INSUFFICIENT_BUFFER || needed <= size) break;
    }
    if (error) *error = code;
    return SpoolerListing::Failed;
}

DWORD PrinterInfoLevel(uint16_t osKind) { return osKind < 4 ? 2 : 5; }

SpoolerListing ListLocalPrinters(DWORD level, BYTE** records, DWORD* count, DWORD* error) {
    return ListFromSpooler(
        [level](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
            return Spooler().enumPrinters(PRINTER_ENUM_LOCAL, nullptr, level, buffer, size, needed, returned);
        },
        records, count, error);
}

void* PrinterRecord(BYTE* records, DWORD level, DWORD index) {
    if (records == nullptr) return nullptr;
    return level == 2 ? static_cast<void*>(reinterpret_cast<PRINTER_INFO_2W*>(records) + index)
                      : static_cast<void*>(reinterpret_cast<PRINTER_INFO_5W*>(records) + index);
}

wchar_t* PrinterRecordName(void* record, DWORD level) {
    if (record == nullptr) return nullptr;
    return level == 2 ? static_cast<PRINTER_INFO_2W*>(record)->pPrinterName
                      : static_cast<PRINTER_INFO_5W*>(record)->pPrinterName;
}

wchar_t* PrinterRecordPort(void* record, DWORD level) {
    if (record == nullptr) return nullptr;
    return level == 2 ? static_cast<PRINTER_INFO_2W*>(record)->pPortName
                      : static_cast<PRINTER_INFO_5W*>(record)->pPortName;
}

void SetPrinterRecordPort(void* record, DWORD level, wchar_t* port) {
    if (record == nullptr) return;
    if (level == 2)
        static_cast<PRINTER_INFO_2W*>(record)->pPortName = port;
    else
        static_cast<PRINTER_INFO_5W*>(record)->pPortName = port;
}

std::vector<std::wstring> SplitPrinterPorts(const wchar_t* portName) {
    std::vector<std::wstring> ports;
    if (portName == nullptr) return ports;
    const std::wstring_view text(portName);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L',', start);
        if (end == std::wstring_view::npos) end = text.size();
        std::wstring_view port = text.substr(start, end - start);
        while (!port.empty() && port.front() == L' ') port.remove_prefix(1);
        while (!port.empty() && port.back() == L' ') port.remove_suffix(1);
        if (!port.empty()) ports.emplace_back(port);
        start = end + 1;
    }
    return ports;
}
