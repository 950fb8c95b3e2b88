// The print spooler as the port-monitor removal uses it: the calls behind one table, so
// tests can stand in a spooler of their own (Wine's cannot enumerate jobs or re-point a
// printer), the printer handle owner, and the enumeration buffers with their records.
#pragma once

#include "base/Handle.h"

#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The winspool calls, with their own signatures.
struct SpoolerApi {
    BOOL(WINAPI* enumMonitors)(LPWSTR server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                               LPDWORD returned);
    BOOL(WINAPI* enumPrinters)(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                               LPDWORD returned);
    BOOL(WINAPI* openPrinter)(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults);
    BOOL(WINAPI* enumJobs)(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
                           LPDWORD needed, LPDWORD returned);
    BOOL(WINAPI* setPrinter)(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
    BOOL(WINAPI* closePrinter)(HANDLE printer);
    BOOL(WINAPI* deletePort)(LPWSTR server, HWND window, LPWSTR portName);
    BOOL(WINAPI* deleteMonitor)(LPWSTR server, LPWSTR environment, LPWSTR monitorName);
};
// Null: the system's spooler.
void SetSpoolerApi(const SpoolerApi* api);
const SpoolerApi& Spooler();

struct PrinterHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type h) { return h != nullptr; }
    static void Close(Type h) { Spooler().closePrinter(h); }
};
using UniquePrinter = base::ScopedHandle<PrinterHandleTraits>;

// How an enumeration ended. The records are a process-heap buffer (FreeRecords); no
// records at all is a listing of 0 with no buffer.
enum class SpoolerListing { Listed, Failed, OutOfMemory };
// One enumeration call in the spooler's shape: buffer, its size, bytes needed, records returned.
using SpoolerEnumeration = std::function<BOOL(BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned)>;
// Asks for the size, then for the records, again while the list grows in between. `error`
// (may be null) receives the Win32 error code of a failure.
SpoolerListing ListFromSpooler(const SpoolerEnumeration& enumerate, BYTE** records, DWORD* count, DWORD* error);

// The local printers' record level: PRINTER_INFO_2 on Windows 95, 98 and Me (OsKind
// below 4), PRINTER_INFO_5 otherwise.
DWORD PrinterInfoLevel(uint16_t osKind);
SpoolerListing ListLocalPrinters(DWORD level, BYTE** records, DWORD* count, DWORD* error);

// Record `index` of a printer list of that level, and its fields.
void* PrinterRecord(BYTE* records, DWORD level, DWORD index);
wchar_t* PrinterRecordName(void* record, DWORD level);
wchar_t* PrinterRecordPort(void* record, DWORD level);
void SetPrinterRecordPort(void* record, DWORD level, wchar_t* port);

// The ports of a printer's port name: a pooled printer prints to several, named in one
// text separated by commas ("Port1,Port2"). Blanks around a name do not count; empty
// names are dropped.
std::vector<std::wstring> SplitPrinterPorts(const wchar_t* portName);
