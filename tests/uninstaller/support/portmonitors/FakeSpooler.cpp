#include "FakeSpooler.h"

#include "uninstaller/support/portmonitors/Spooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

FakeSpoolerWorld g_world;

// Records followed by their strings, as the spooler lays out an enumeration.
class RecordBuffer {
public:
    RecordBuffer(BYTE* buffer, DWORD size, size_t recordBytes)
        : buffer_(buffer), stringsEnd_(size), recordBytes_(recordBytes) {}

    static DWORD Needed(size_t recordBytes, const std::vector<std::wstring>& strings, DWORD count) {
        size_t bytes = recordBytes * count;
        for (const std::wstring& s : strings) bytes += (s.size() + 1) * sizeof(wchar_t);
        return static_cast<DWORD>(bytes);
    }
    void* Record(DWORD index) { return buffer_ + recordBytes_ * index; }
    wchar_t* String(const std::wstring& text) {
        stringsEnd_ -= static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        auto* out = reinterpret_cast<wchar_t*>(buffer_ + stringsEnd_);
        std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        return out;
    }

private:
    BYTE* buffer_;
    DWORD stringsEnd_;
    size_t recordBytes_;
};

BOOL Fail(DWORD error) {
    ::SetLastError(error);
    return FALSE;
}

// Sizes the answer; FALSE with ERROR_INSUFFICIENT_BUFFER when the caller's buffer is short.
bool Fits(DWORD needed, DWORD size, DWORD* neededOut, DWORD* returned) {
    *neededOut = needed;
    *returned = 0;
    if (size >= needed) return true;
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
}

FakePrinter* PrinterOf(HANDLE handle) {
    const size_t index = reinterpret_cast<size_t>(handle) - 1;
    return index < g_world.printers.size() ? &g_world.printers[index] : nullptr;
}

BOOL WINAPI FakeEnumMonitors(LPWSTR server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
    EXPECT_EQ(server, nullptr);
    EXPECT_EQ(level, 1u);
    if (g_world.monitorsError) return Fail(g_world.monitorsError);
    const DWORD count = static_cast<DWORD>(g_world.monitors.size());
    if (!Fits(RecordBuffer::Needed(sizeof(MONITOR_INFO_1W), g_world.monitors, count), size, needed, returned))
        return FALSE;
    RecordBuffer out(buffer, size, sizeof(MONITOR_INFO_1W));
    for (DWORD i = 0; i < count; ++i)
        static_cast<MONITOR_INFO_1W*>(out.Record(i))->pName = out.String(g_world.monitors[i]);
    *returned = count;
    return TRUE;
}

BOOL WINAPI FakeEnumPrinters(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                         LPDWORD returned) {
    EXPECT_EQ(flags, static_cast<DWORD>(PRINTER_ENUM_LOCAL));
    EXPECT_EQ(name, nullptr);
    if (g_world.printersError) return Fail(g_world.printersError);
    const size_t recordBytes = level == 2 ? sizeof(PRINTER_INFO_2W) : sizeof(PRINTER_INFO_5W);
    std::vector<std::wstring> strings;
    for (const FakePrinter& printer : g_world.printers) {
        strings.push_back(printer.name);
        strings.push_back(printer.port);
    }
    const DWORD count = static_cast<DWORD>(g_world.printers.size());
    if (!Fits(RecordBuffer::Needed(recordBytes, strings, count), size, needed, returned)) return FALSE;
    g_world.printerLevels.push_back(level);
    RecordBuffer out(buffer, size, recordBytes);
    for (DWORD i = 0; i < count; ++i) {
        void* record = out.Record(i);
        std::memset(record, 0, recordBytes);
        wchar_t* printerName = out.String(g_world.printers[i].name);
        wchar_t* port = out.String(g_world.printers[i].port);
        if (level == 2) {
            static_cast<PRINTER_INFO_2W*>(record)->pPrinterName = printerName;
            static_cast<PRINTER_INFO_2W*>(record)->pPortName = port;
        } else {
            static_cast<PRINTER_INFO_5W*>(record)->pPrinterName = printerName;
            static_cast<PRINTER_INFO_5W*>(record)->pPortName = port;
        }
    }
    *returned = count;
    return TRUE;
}

BOOL WINAPI FakeOpenPrinter(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults) {
    *handle = nullptr;
    g_world.openAccess.push_back(defaults ? defaults->DesiredAccess : 0);
    for (size_t i = 0; i < g_world.printers.size(); ++i) {
        if (g_world.printers[i].name != name) continue;
        if (g_world.printers[i].openError) return Fail(g_world.printers[i].openError);
        *handle = reinterpret_cast<HANDLE>(i + 1);
        ++g_world.openPrinters;
        return TRUE;
    }
    return Fail(ERROR_INVALID_PRINTER_NAME);
}

BOOL WINAPI FakeEnumJobs(HANDLE handle, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
                     LPDWORD needed, LPDWORD returned) {
    EXPECT_EQ(firstJob, 0u);
    EXPECT_EQ(level, 1u);
    FakePrinter* printer = PrinterOf(handle);
    if (printer == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (printer->jobsError) return Fail(printer->jobsError);
    const DWORD jobs = std::min<DWORD>(count, static_cast<DWORD>(printer->jobs));
    if (!Fits(jobs * sizeof(JOB_INFO_1W), size, needed, returned)) return FALSE;
    if (jobs) std::memset(buffer, 0, jobs * sizeof(JOB_INFO_1W));
    *returned = jobs;
    return TRUE;
}

BOOL WINAPI FakeSetPrinter(HANDLE handle, DWORD level, LPBYTE info, DWORD command) {
    EXPECT_EQ(command, 0u);
    g_world.printerLevels.push_back(level);
    FakePrinter* printer = PrinterOf(handle);
    if (printer == nullptr) return Fail(ERROR_INVALID_HANDLE);
    const std::wstring port = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(info)->pPortName
                                         : reinterpret_cast<PRINTER_INFO_5W*>(info)->pPortName;
    const std::wstring call = L"SetPrinter(" + printer->name + L", " + port + L")";
    if (std::find(printer->refusedPorts.begin(), printer->refusedPorts.end(), port) != printer->refusedPorts.end()) {
        g_world.calls.push_back(call + L" refused");
        return Fail(ERROR_ACCESS_DENIED);
    }
    g_world.calls.push_back(call);
    printer->port = port;
    return TRUE;
}

BOOL WINAPI FakeClosePrinter(HANDLE handle) {
    EXPECT_NE(PrinterOf(handle), nullptr);
    --g_world.openPrinters;
    return TRUE;
}

BOOL WINAPI FakeDeletePort(LPWSTR server, HWND window, LPWSTR port) {
    EXPECT_EQ(server, nullptr);
    EXPECT_EQ(window, nullptr);
    g_world.calls.push_back(std::wstring(L"DeletePort(") + port + L")");
    const auto& refused = g_world.undeletablePorts;
    if (std::find(refused.begin(), refused.end(), port) != refused.end()) return Fail(ERROR_BUSY);
    return TRUE;
}

BOOL WINAPI FakeDeleteMonitor(LPWSTR server, LPWSTR environment, LPWSTR name) {
    EXPECT_EQ(server, nullptr);
    g_world.calls.push_back(std::wstring(L"DeleteMonitor(") + environment + L", " + name + L")");
    if (g_world.deleteMonitorError) return Fail(g_world.deleteMonitorError);
    return TRUE;
}

const SpoolerApi kFakeSpooler = {FakeEnumMonitors, FakeEnumPrinters, FakeOpenPrinter, FakeEnumJobs,
                                 FakeSetPrinter,   FakeClosePrinter, FakeDeletePort,  FakeDeleteMonitor};

}  // namespace

FakePrinter* FakeSpoolerWorld::Printer(const std::wstring& name) {
    for (FakePrinter& printer : printers) {
        if (printer.name == name) return &printer;
    }
    return nullptr;
}

FakeSpooler::FakeSpooler() {
    g_world = FakeSpoolerWorld{};
    SetSpoolerApi(&kFakeSpooler);
}

FakeSpooler::~FakeSpooler() {
    SetSpoolerApi(nullptr);
    EXPECT_EQ(g_world.openPrinters, 0) << "printer handles left open";
}

FakeSpoolerWorld& FakeSpooler::world() { return g_world; }
