// Whether a product's printer port monitor is free to be removed: not printing, and no
// port wizard or port dialog of it open. The check runs before anything is removed and
// leaves the monitor's record on the entry for the removal.
//
// A check that cannot be made (the spooler or the registry failing) counts as busy and
// is logged: the removal of a monitor that may be in use is what the check is for.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

#include <cstdint>

// Reads the monitor's name for this Windows ([MONITOR] OS_WINNT from Windows NT 4 on, else
// OS_WIN9x) and DLLNAME from the entry's monitor section of the ListIni, and keeps a new
// MonitorInfo on the entry (a record left by an earlier check is freed). 1 when the monitor
// is free, not installed, or none is named (then no record is made); 0 when it is busy or
// cannot be checked (`busy` is then 1). The window is not used; without a state the running
// system's kind is taken.
int CheckPortMonitorReady(HWND window, const UninstallState* state, SectionNames* entry, const wchar_t* listIniPath);

enum class MonitorListing { Listed, NotListed, Unknown };
// Whether the spooler lists a monitor of exactly this name (case-sensitive). Unknown when
// the spooler could not be asked (logged).
MonitorListing FindMonitor(const wchar_t* monitorName);
// 1 only when the spooler lists it.
int IsMonitorInstalled(const wchar_t* monitorName);

enum class MonitorJobs { NoJobs, JobQueued, Unknown };
// Looks at every local printer on one of the monitor's ports for queued jobs. Unknown when
// the printers, a port key or a printer's jobs could not be read (logged); a printer that
// no longer exists is passed over.
MonitorJobs CheckMonitorJobs(uint16_t osKind, const MonitorInfo* info);
// 1 only when no job is queued on the monitor's ports; 0 for a job and for a check that
// could not be made.
int MonitorHasNoJobs(uint16_t osKind, const MonitorInfo* info);
