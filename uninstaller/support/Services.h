// Installing, checking and removing one Windows service through the service control
// manager, for the SERVICE entries of a component list. The installed version is kept
// in the service's own key (Parameters\ProductVersion) for later comparisons.
#pragma once

#include <windows.h>

#include "uninstaller/support/ResultCode.h"

// `dependencies` is a multi-string of `dependencyBytes` bytes (0: none); a list
// without its closing terminator is closed here. Modes (low byte): 3 compares
// versions only, 4 tests existence only, anything else installs. Returns 1 when
// the run ended as intended (installed, or at a check), 0 on failure; the
// outcome is `*result`, RESULT_SERVICE_RESTART_FAILED for a service that was
// installed but did not start within the start bound. Without `result` nothing
// happens and 0 is returned.
int ZvServiceInstall(const wchar_t* serviceName, const wchar_t* executablePath, const wchar_t* description,
                     const wchar_t* commandLine, const wchar_t* dependencies, DWORD dependencyBytes, WORD mode,
                     ResultCode* result);

// Stops and deletes the service. A missing service gives RESULT_NOT_INSTALLED and
// returns 1; one still stopping at the stop bound is deleted anyway and gives
// RESULT_SERVICE_STOP_FAILED (it goes when its process ends).
int ZvServiceUninstall(const wchar_t* serviceName, ResultCode* result);

// 1 when a service or driver with this key name exists (without regard to case).
int IsServiceInstalled(const wchar_t* serviceName);

// The executable's "FileVersion" (or "0.0.0.0") into versionText and its number, and
// when installed the number of the recorded "ProductVersion" (0 when none). A
// version a.b.c counts a * 100 + b * 10 + c. Returns 0 only for a missing argument.
int GetServiceVersions(const wchar_t* serviceName, const wchar_t* executablePath, int installed,
                       long long* installedVersion, long long* newVersion, wchar_t* versionText, DWORD textBytes);

// Writes "ProductVersion" under the service's Parameters key. 1 when written.
int WriteServiceVersion(const wchar_t* serviceName, const wchar_t* versionText);

// Creates the service (own process, automatic start, LocalSystem) with the image
// path "executable" /service<commandLine> and starts it. A refused start leaves it
// installed and is no failure; *startTimedOut becomes 1 when an accepted start did
// not reach the running state within the start bound. 1 when created.
int CreateAndStartService(const wchar_t* serviceName, const wchar_t* executablePath, const wchar_t* description,
                          const wchar_t* commandLine, const wchar_t* dependencies, DWORD dependencyBytes,
                          int* startTimedOut);

// Stops the service and deletes it. 0 when it cannot be opened or refuses the stop
// request; a service still stopping at the stop bound is deleted anyway and
// *stopTimedOut becomes 1. 1 when the deletion was accepted.
int StopAndDeleteService(const wchar_t* serviceName, int* stopTimedOut);

// How long the service operations wait: the status is polled every pollMs for at
// most startPolls (after a start) or stopPolls (after a stop) times, and every
// deletion waits settleMs first.
struct ServiceWaits {
    DWORD pollMs;
    DWORD startPolls;
    DWORD stopPolls;
    DWORD settleMs;
};
ServiceWaits DefaultServiceWaits();
void SetServiceWaits(const ServiceWaits& waits);
