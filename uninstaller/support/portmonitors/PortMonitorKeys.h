// A printer port monitor's registry keys under HKEY_LOCAL_MACHINE
// "System\CurrentControlSet\Control\Print\Monitors\<monitor>": its "Ports" key holds one
// key per port, whose DWORD "PrintMode" tells the kind of port. Every key is opened in the
// 64-bit view, where the 64-bit spooler keeps them.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

constexpr wchar_t PRINT_MONITORS_KEY[] = L"System\\CurrentControlSet\\Control\\Print\\Monitors";

enum class PortKeyPresence { Missing, Present, Unknown };
// Whether the port's key exists under the monitor's "Ports" key. A port name that
// cannot be a key name (empty, or holding a backslash, as "\\server\printer") is
// Missing; Unknown when the registry could not be asked, with the Win32 error code in
// `error` (may be null).
PortKeyPresence QueryMonitorPort(const wchar_t* monitorName, const wchar_t* portName, DWORD* error);
// 1 only when the port's key exists under the monitor.
int IsMonitorPort(const wchar_t* monitorName, const wchar_t* portName);

// Reads the names of the subkeys of the monitor's "Ports" key (logging
// "  GetPortName(%s)" for each) into portNames, then their records (ReadPortRecords).
// Port arrays read before are freed first. A missing "Ports" key leaves no ports and is
// no failure. 0 when the ports could not be read (logged): the removal must not go on
// without knowing them.
int ReadMonitorPorts(MonitorInfo* info);

// Sorts the ports by their PrintMode (missing counts 0) into the host, URL and host-only
// records; a port of any other mode, or whose PrintMode is not a DWORD, belongs to none
// and is left alone. 0 when a port's key could not be read or the records could not be
// allocated; no record is then filled and the counts are 0.
int ReadPortRecords(MonitorInfo* info);
