// Installing, checking and removing one Windows service through the service control
// manager, for the SERVICE entries of a component list. The installed version is kept
// in the service's own key (Parameters\ProductVersion) for later comparisons.
#pragma once

#include <windows.h>

#include "uninstaller/support/components/ResultCode.h"

// `dependencies` is a multi-string of `dependencyBytes` bytes (0: none); a list
// without its closing terminator is closed here. Modes (low byte): 3 compares
// versions only, 4 tests existence only, anything else installs. Without `result`
// nothing happens and 0 is returned. Otherwise `*result` is the outcome:
//   returns 1: RESULT_SUCCESS (installed and running), RESULT_NOT_TARGET_OS (before
//     Windows 2000, nothing done), RESULT_NOT_INSTALLED / RESULT_INSTALLED (mode 4),
//     RESULT_OLD_COMPONENT / RESULT_SAME_COMPONENT / RESULT_NEW_COMPONENT (mode 3:
//     the installed version is older than, equal to or newer than the executable's);
//   returns 0: RESULT_BAD_ARGUMENT, RESULT_FILE_MISSING (no executable),
//     RESULT_REGISTRY_READ_FAILED (the service manager could not be asked whether the
//     service exists, or the versions could not be read), RESULT_REMOVE_FAILED (the
//     existing service could not be stopped or deleted), RESULT_SERVICE_STOP_FAILED
//     (the existing service was deleted but did not stop within the stop bound: it
//     goes when its process ends, and the new one is not created), RESULT_REGISTER_FAILED
//     (not created; an existing service was removed before and stays removed, or is
//     still there, marked for deletion, while another program holds it open),
//     RESULT_REGISTRY_WRITE_FAILED (created and started, version not recorded),
//     RESULT_SERVICE_RESTART_FAILED
//     (created and recorded, but an accepted start did not reach the running state
//     within the start bound, or it stopped again).
int ZvServiceInstall(const wchar_t* serviceName, const wchar_t* executablePath, const wchar_t* description,
                     const wchar_t* commandLine, const wchar_t* dependencies, DWORD dependencyBytes, WORD mode,
                     ResultCode* result);

// Stops and deletes the service. Without `result` nothing happens and 0 is returned.
// Otherwise `*result` is the outcome:
//   returns 1: RESULT_SUCCESS (stopped and deleted), RESULT_NOT_INSTALLED (no service of
//     that name, also when it went between the look and the removal), RESULT_NOT_TARGET_OS
//     (Windows NT 4 and older, nothing done), RESULT_RESTART_REQUIRED (stopped, and
//     already marked for deletion by another program that still holds it open: it goes
//     when that program lets go of it, at the latest at the restart);
//   returns 0: RESULT_BAD_ARGUMENT, RESULT_REGISTRY_READ_FAILED (the service manager could
//     not be asked whether the service exists: nothing done), RESULT_REMOVE_FAILED (it
//     could not be opened, refused the stop request or could not be deleted; it stays),
//     RESULT_SERVICE_STOP_FAILED (it was still starting or stopping at the bound and was
//     deleted anyway: it is gone once its process ends, at the latest after a restart).
int ZvServiceUninstall(const wchar_t* serviceName, ResultCode* result);

enum class ServicePresence { Missing, Installed, Unknown };
// Whether a service or driver with this key name exists (without regard to case).
// Unknown when the service manager could not be asked; `error` (may be null) then
// receives the Win32 error code.
ServicePresence QueryServiceInstalled(const wchar_t* serviceName, DWORD* error);

// 1 when a service or driver with this key name exists; 0 also when that cannot be told.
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

enum class ServiceRemoval {
    Failed,          // not opened, the stop refused, or not deleted: it stays
    Gone,            // no such service (any more)
    Deleted,         // stopped and deleted
    DeletedRunning,  // still starting or stopping at the bound, and deleted: it goes with its process
    MarkedBefore,    // stopped, and marked for deletion before by a handle still open elsewhere
};
// Stops the service and deletes it. A service that stops on its own meanwhile, or is
// still starting or stopping (waited for within the bounds, then asked again), is no
// failure. `error` (may be null) receives the Win32 code of a failure.
ServiceRemoval StopAndDeleteService(const wchar_t* serviceName, DWORD* error);

// How long the service operations wait: the status is polled every pollMs for at
// most startPolls (while it starts) or stopPolls (while it stops) times, and every
// deletion waits settleMs first. The calls to the service manager are those of
// ServiceControlApi.h.
struct ServiceWaits {
    DWORD pollMs;
    DWORD startPolls;
    DWORD stopPolls;
    DWORD settleMs;
};
ServiceWaits DefaultServiceWaits();
void SetServiceWaits(const ServiceWaits& waits);
