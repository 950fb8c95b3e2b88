// Removal of a printer port monitor that the readiness check found installed: every
// printer on one of its host, URL and host-only ports is moved to "LPT1:" (or "FILE:"),
// then those ports are deleted, then the monitor itself unless DLLNAME is empty.
//
// Either every printer of those ports is moved or none is: a printer that can be moved
// nowhere puts back the ones moved before it, and no port is deleted (a printer deleted
// since it was listed is passed over). Ports of any other kind keep their printers.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

#include <cstdint>

// Re-reads the monitor's ports and removes them and the monitor. 1 when every printer was
// moved and every port deleted, and the monitor deleted or (empty DLLNAME) kept on purpose;
// else 0. The window is not used.
int RemovePortMonitor(HWND window, const UninstallState* state, MonitorInfo* info);

// The removal on ports already read: enumerates the local printers into a working copy and
// into the record's printers, moves and deletes (MovePrintersAndDeletePorts), then deletes
// the monitor in the record's environment when DLLNAME is set. 0 also when the printers
// cannot be listed: nothing is then touched.
int RemoveMonitorPortsAndMonitor(HWND window, const UninstallState* state, MonitorInfo* info);

// Moves the printers of `printers` (records at the state's printer level) off the record's
// host, URL and host-only ports, then deletes those ports in that order, logging
// "  Delete Port: %s" and "  --> NG (0x%08x)" for one that could not be deleted; a failed
// deletion does not stop the next. 1 when all were moved and deleted; 0 at once, with every
// printer back on its port and no port deleted, when one printer can be moved nowhere.
int MovePrintersAndDeletePorts(const UninstallState* state, MonitorInfo* info, BYTE* printers, DWORD printerCount);

// Opens the printer named by the record with full access and writes the record back with
// `port` as its port, at the level of `osKind`. The record takes the port only when the
// spooler accepted it. 1 when accepted; else 0 with the Win32 error code as the last error.
int SetPrinterPort(uint16_t osKind, void* printer, const wchar_t* port);
