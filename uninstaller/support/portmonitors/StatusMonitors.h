// The status-monitor programs that watch a product's printers (or other applications the
// ListIni names): closed by a message to their window before the removal, and their
// autostart values removed after it. They are listed as MONITOR_%02d values of a ListIni
// section ([MONITOR] or [APPLICATION]): ";"-separated fields, empty ones skipped:
//   1 not used here, 2 the window class (also the name of the program's mutex),
//   3 a decimal offset n (the program closes on WM_USER + n), 4 its value under the Run key.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

// The highest offset: WM_USER + n stays below the registered messages (0xC000), which no
// program can expect by a fixed number.
constexpr UINT STATUS_MONITOR_HIGHEST_OFFSET = 0xBFFF - WM_USER;

// For each value with at least three fields whose program runs (its mutex exists), asks
// its top-level window to close with WM_USER + n and waits: at least `minSteps` steps,
// longer while the window stays, never more than `maxSteps`. The message is sent with a
// time-out, so a hung program cannot hold the removal. A value whose offset is not a
// decimal number from 0 to STATUS_MONITOR_HIGHEST_OFFSET is logged and skipped. The
// window argument is not used.
void CloseStatusMonitors(HWND window, const wchar_t* section, const wchar_t* iniPath);

// For each value with four fields, deletes the value of that name under HKEY_LOCAL_MACHINE
// "Software\Microsoft\Windows\CurrentVersion\Run" (64-bit view) and logs its name, whether
// or not it was there. Nothing without a state or an entry; the window is not used.
void RemoveStatusMonitorRunValues(HWND window, const UninstallState* state, const SectionNames* entry,
                                  const wchar_t* section, const wchar_t* iniPath);

// How long CloseStatusMonitors waits for one program.
struct StatusMonitorWaits {
    DWORD sendTimeoutMs;  // for the closing message
    DWORD stepMs;
    DWORD minSteps;
    DWORD maxSteps;
};
StatusMonitorWaits DefaultStatusMonitorWaits();
void SetStatusMonitorWaits(const StatusMonitorWaits& waits);
